/*
 * Shows the search window, turns its fields into a request for the FileSearch it owns and displays
 * what comes back. FindKeyClick() starts the worker, whose signals fill the status line and the
 * list until ended() puts the buttons back. Besides disabling the button, the enabled state of
 * StopBt records that a search has not reported its end yet, and searching() relies on it. Closing
 * the window only asks the worker to stop, while destroying it also waits for it.
 */
#include "commands/FileFind.h"
#include "commands/DataKeeper.h"
#include "commands/FileSearch.h"
#include "support/Errors.h"
#include "support/Interaction.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TFileFindForm::TFileFindForm(UserStore &store, Interaction &interaction, QWidget *parent)
    : QDialog(parent)
    , m_interaction(interaction)
    , m_search(new FileSearch(this))
    , m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("FileFindForm"));
    setWindowTitle(QStringLiteral("Search files"));
    Find = new QLineEdit(this);
    Find->setObjectName(QStringLiteral("Find"));
    FileFilter = new QComboBox(this);
    FileFilter->setObjectName(QStringLiteral("FileFilter"));
    FileFilter->setEditable(true);
    FileFilter->addItems({QStringLiteral(".sql"), QStringLiteral(".txt"), QStringLiteral(".snp")});
    FileFilter->setCurrentIndex(0);
    // The limit is held in bytes and shown in megabytes: 256 << 20 bytes shifts back to "256".
    MaxSize = new QLineEdit(QString::number(FileSearch::DefaultMaxFileBytes >> 20), this);
    MaxSize->setObjectName(QStringLiteral("MaxSize"));
    // The upper bound of 1048576 MB keeps the later shift to bytes at 2^40, far inside a qint64.
    MaxSize->setValidator(new QIntValidator(1, 1 << 20, MaxSize));
    FDir = new QLineEdit(QDir::homePath() + QLatin1Char('/'), this);
    FDir->setObjectName(QStringLiteral("FDir"));
    auto *browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("SpeedButton1"));
    ClearResult = new QCheckBox(QStringLiteral("Clear result after  new search"), this);
    ClearResult->setObjectName(QStringLiteral("ClearResult"));
    ClearResult->setChecked(true);
    FindKey = new QPushButton(QStringLiteral("Find"), this);
    FindKey->setObjectName(QStringLiteral("FindKey"));
    FindKey->setDefault(true);
    StopBt = new QPushButton(QStringLiteral("Stop"), this);
    StopBt->setObjectName(QStringLiteral("StopBt"));
    StopBt->setEnabled(false);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("Button1"));
    Files = new QListWidget(this);
    Files->setObjectName(QStringLiteral("Files"));
    // Equal row heights spare the list from measuring each row when a search brings thousands of
    // paths.
    Files->setUniformItemSizes(true);
    m_status->setObjectName(QStringLiteral("Status"));
    m_status->setFrameShape(QFrame::StyledPanel);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Phrase in file : "), Find);
    form->addRow(QStringLiteral("File type : "), FileFilter);
    form->addRow(QStringLiteral("Skip files over (MB) : "), MaxSize);
    auto *dirRow = new QHBoxLayout;
    dirRow->addWidget(FDir, 1);
    dirRow->addWidget(browse);
    form->addRow(QStringLiteral("Directory : "), dirRow);
    form->addRow(QString(), ClearResult);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FindKey);
    buttons->addWidget(StopBt);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(Files, 1);
    layout->addWidget(m_status);
    resize(620, 460);

    connect(browse, &QPushButton::clicked, this, [this] {
        if (auto folder = m_interaction.folder(QStringLiteral("Directory"), FDir->text())) {
            QString chosen = *folder;
            if (!chosen.endsWith(QLatin1Char('/')))
                chosen += QLatin1Char('/');
            FDir->setText(chosen);
        }
    });
    connect(FindKey, &QPushButton::clicked, this, &TFileFindForm::FindKeyClick);
    connect(StopBt, &QPushButton::clicked, this, &TFileFindForm::StopBtClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The item's text is the whole path as the search reported it, so it can be handed on
    // unchanged.
    connect(Files, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        if (item && m_openFile)
            m_openFile(item->text());
    });
    // The worker emits these signals from its own thread. Naming `this` as the context makes Qt
    // queue the lambdas to the window's thread, the one place where widgets may be touched.
    connect(m_search, &FileSearch::folderEntered, this, [this](const QString &folder) {
        m_status->setText(QStringLiteral("Search in ") + folder + QStringLiteral(" ..."));
    });
    connect(m_search, &FileSearch::found, this, [this](const QStringList &files) {
        Files->addItems(files);
    });
    connect(m_search, &FileSearch::finished, this, &TFileFindForm::ended);

    m_keeper = new TDataKeeper(this, store);
    m_keeper->setRegPath(QStringLiteral("\\Software\\Vexa\\Save\\SearchFiles\\"));
    m_keeper->setMask(TSaveMask{SmText});
    // An AppError goes no further than the log, so the window still opens when the saved fields
    // cannot be loaded.
    try {
        m_keeper->load();
    } catch (const AppError &e) {
        qWarning("Cannot load the search fields: %s", qPrintable(e.message()));
    }
}

TFileFindForm::~TFileFindForm()
{
    // The request to stop comes first, or the wait would last for the rest of the search. Waiting
    // here ends the worker while the window's members still exist.
    m_search->stop();
    m_search->wait();
}

bool TFileFindForm::searching() const
{
    // The thread can be over before its queued finished() is delivered. StopBt stays enabled until
    // ended() runs, so that gap still counts as searching and a new search cannot mix with the old
    // one's late signals.
    return m_search->isRunning() || StopBt->isEnabled();
}

QStringList TFileFindForm::files() const
{
    QStringList list;
    for (int i = 0; i < Files->count(); ++i)
        list << Files->item(i)->text();
    return list;
}

QString TFileFindForm::status() const
{
    return m_status->text();
}

void TFileFindForm::FindKeyClick()
{
    if (searching())
        return;
    if (ClearResult->isChecked())
        Files->clear();
    FindKey->setEnabled(false);
    StopBt->setEnabled(true);
    bool ok = false;
    // Empty, unreadable or non-positive text falls back to the default limit; "64" gives 64 << 20
    // = 67108864 bytes.
    const qint64 megabytes = MaxSize->text().trimmed().toLongLong(&ok);
    m_search->start({FDir->text(),
                     FileFilter->currentText(),
                     Find->text(),
                     ok && megabytes > 0 ? megabytes << 20 : FileSearch::DefaultMaxFileBytes});
}

void TFileFindForm::StopBtClick()
{
    // This only sets a flag. The buttons change when the worker has noticed it and ended()
    // arrives.
    m_search->stop();
}

void TFileFindForm::ended(bool stopped, int skipped)
{
    FindKey->setEnabled(true);
    StopBt->setEnabled(false);
    if (stopped) {
        m_status->setText(QStringLiteral("Terminated by user ..."));
    } else {
        QString text = QStringLiteral(" Search complete. Found ") + QString::number(Files->count())
                       + QStringLiteral(" file(s)");
        if (skipped > 0)
            text += QStringLiteral(", %1 not read (unreadable, or over %2 MB)")
                        .arg(skipped)
                        .arg(MaxSize->text().trimmed());
        m_status->setText(text);
        QApplication::beep();
    }
    // Emitted last, so a receiver already sees the final status text and buttons.
    emit searchEnded();
}

void TFileFindForm::showEvent(QShowEvent *event)
{
    // A window shown again while a stopped worker is still finishing keeps Find as it is; ended()
    // enables it later.
    if (!m_search->isRunning())
        FindKey->setEnabled(true);
    QDialog::showEvent(event);
}

// The Close button arrives here through reject(). The worker is not waited for, so a file being
// read does not hold up closing, and ended() may run after the window is hidden.
void TFileFindForm::done(int result)
{
    // Closing stops a running search the same way as "Stop".
    m_search->stop();
    QDialog::done(result);
}
