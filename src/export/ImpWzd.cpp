/*
 * Runs a modal import wizard that turns a CSV file or a workbook into an SQL script or into rows
 * of a table, or stores whole files in a table. A run copies the controls into an options value,
 * hands it to a job of the ExecWorker and gets the outcome back as a queued call of a matching
 * done method. The flag m_stop is shared with the job, while m_busy belongs to the window and
 * blocks navigation during a run. The done method first clears the busy state, then closes the
 * wizard or keeps it open, and ends in finishWork, which emits workDone.
 */
#include "export/ImpWzd.h"
#include "commands/DataKeeper.h"
#include "connections/Database.h"
#include "connections/Providers.h"
#include "export/AutoExcel.h"
#include "export/CsvFile.h"
#include "export/WizardChrome.h"
#include "export/XlsxCells.h"
#include "sql/ExecWorker.h"
#include "support/Errors.h"
#include "support/Interaction.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace {
// Indexed by page number: goTo takes the caption with the same number it passes to the stacked
// widget. Page 5, for example, is the folder list of the files import and gets "Select files". A
// page put in the middle needs its caption at the same place, and moves the numbers of the pages
// after it.
const char *const kPageCaptions[] = {"Select import format",
                                     "File to import",
                                     "Import fields",
                                     "Import to ..",
                                     "Finish",
                                     "Select files",
                                     "Select tables and fields"};
// The place in this array is also the Format value: buildPages gives button i the caption i, and
// format() casts the index of the ticked button to a Format. A new format needs the same place in
// all of them, and a higher bound in both loops.
const char *const kFormatCaptions[] = {"Import from CSV", "Import from Excel", "Import from Files"};
const QString kLinkFilter = QStringLiteral("Text files (*.txt);;All files (*.*)");
const QString kSourceFilter
    = QStringLiteral("All supported (*.xls *.xlsx *.csv *.txt *.cvs);;All files (*.*)");

// A script buffer that refuses to grow past a limit, so that a script too large for the editor
// is never held whole.
class LimitedBuffer : public QBuffer
{
public:
    explicit LimitedBuffer(qint64 limit)
        : m_limit(limit)
    {}
    // Stays true once a write was refused, even if a later, shorter write would still fit, so
    // runScript can ask for it after the writing has ended.
    bool overflowed() const { return m_overflowed; }

protected:
    // The size is checked before anything is stored, so the buffer ends with the last write that
    // fitted whole. With a limit of 10 and 8 bytes held, 2 more bytes are taken (10 is not above
    // 10) and 3 are refused (11 is). The sum treats each write as an append, which holds as long
    // as nobody seeks back in the buffer.
    qint64 writeData(const char *data, qint64 len) override
    {
        if (size() + len > m_limit) {
            m_overflowed = true;
            setErrorString(QStringLiteral("The script is too large."));
            return -1;
        }
        return QBuffer::writeData(data, len);
    }

private:
    qint64 m_limit;
    bool m_overflowed = false;
};

// The link an item of the list shows.
Import::Link linkOf(const QTreeWidgetItem *item)
{
    // The columns must be read in the order addLink fills them: target, source, number. The tick
    // sits on column 0.
    Import::Link l;
    l.target = item->text(0);
    l.source = item->text(1);
    l.number = item->text(2);
    l.checked = item->checkState(0) == Qt::Checked;
    return l;
}

QString lines(const QStringList &list)
{
    return list.join(QLatin1Char('\n'));
}
} // namespace

// The controls are built first and their saved state is loaded into them afterwards, so the saved
// values win over the defaults. The first page is chosen last, since goTo needs the page stack,
// the banner and the Back button.
TImpWzd::TImpWzd(UserStore &store, Interaction &interaction, QWidget *parent)
    : QDialog(parent)
    , m_interaction(interaction)
    , m_worker(new ExecWorker(this))
{
    setObjectName(QStringLiteral("ImpWzd"));
    setWindowTitle(QStringLiteral("Import"));
    setModal(true);
    buildPages();

    // The controls of earlier runs.
    m_keeper = new TDataKeeper(this, store);
    m_keeper->setRegPath(QStringLiteral("Save\\ImpWzd"));
    m_keeper->setMask(TSaveMask{SmChecked, SmItemIndex, SmText});
    // A state that cannot be loaded does not keep the wizard from opening: the failure goes to the
    // log, and controls not yet loaded keep the defaults from buildPages.
    try {
        m_keeper->load();
    } catch (const AppError &e) {
        qWarning("Cannot load the import wizard's saved state: %s", qPrintable(e.message()));
    }
    // The path through the pages depends on one ticked format, so CSV is ticked in case the loaded
    // state leaves all three buttons cleared.
    if (!m_formatButtons[Csv]->isChecked() && !m_formatButtons[Workbook]->isChecked()
        && !m_formatButtons[Files]->isChecked())
        m_formatButtons[Csv]->setChecked(true);
    // buildPages ties this box to the toggled signal, which is sent only on a change. When "Insert
    // directly" is cleared from the start no signal comes, and "Skip bad rows" would stay enabled
    // without this line.
    m_skipBadRows->setEnabled(m_insertDirectly->isChecked());
    goTo(FormatPage);
}

TImpWzd::~TImpWzd()
{
    // The thread ends before the window it reports to.
    m_stop = true;
    // The worker is a child of the window, so Qt would delete it as well, but only in the QObject
    // destructor, when m_stop and the other members are already gone. A job still running reaches
    // them through its captured this. The flag is set before the deletion so that such a job can
    // end early.
    delete m_worker;
    m_worker = nullptr;
}

// The object name is what button() searches by. Auto-default is turned off because a QDialog
// otherwise lets Enter, typed in a line edit, press one of its push buttons.
QPushButton *TImpWzd::makeButton(const QString &caption, const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

// Searches the children at every depth and returns null when no button bears the name, so callers
// depend on the names given while the pages are built.
QPushButton *TImpWzd::button(const QString &objectName) const
{
    return findChild<QPushButton *>(objectName);
}

// addWidget numbers the pages from 0 in the order they are added, and the page constants rely on
// these numbers, so the blocks below cannot change places freely. WizardChrome comes last and
// supplies the navigation buttons and the progress controls around the finished pages.
void TImpWzd::buildPages()
{
    m_banner = WizardChrome::makeBanner(this);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));

    // 0: the format.
    auto *formatPage = new QWidget(m_pages);
    auto *formatLayout = new QVBoxLayout(formatPage);
    m_formatGroup = new QGroupBox(formatPage);
    m_formatGroup->setObjectName(QStringLiteral("FormatGroup"));
    auto *groupLayout = new QVBoxLayout(m_formatGroup);
    for (int i = 0; i < 3; ++i) {
        m_formatButtons[i]
            = new QRadioButton(QString::fromLatin1(kFormatCaptions[i]), m_formatGroup);
        groupLayout->addWidget(m_formatButtons[i]);
    }
    m_formatButtons[Csv]->setChecked(true);
    formatLayout->addWidget(m_formatGroup);
    formatLayout->addStretch(1);
    m_pages->addWidget(formatPage);

    // 1: the file.
    auto *filePage = new QWidget(m_pages);
    auto *fileLayout = new QVBoxLayout(filePage);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("File :"), filePage));
    m_file = new QLineEdit(QStringLiteral("C:\\import.cvs"), filePage);
    m_file->setObjectName(QStringLiteral("SQLFILE"));
    fileRow->addWidget(m_file, 1);
    m_select = makeButton(QStringLiteral("Select"), QStringLiteral("Button1"), filePage);
    connect(m_select, &QPushButton::clicked, this, &TImpWzd::Button1Click);
    fileRow->addWidget(m_select);
    fileLayout->addLayout(fileRow);
    fileLayout->addStretch(1);
    m_pages->addWidget(filePage);

    // 2: the links.
    m_pages->addWidget(buildFieldsPage());

    // 3: the table.
    auto *tablePage = new QWidget(m_pages);
    auto *tableLayout = new QVBoxLayout(tablePage);
    auto *tableForm = new QFormLayout;
    m_table = new QLineEdit(QStringLiteral("Tablename"), tablePage);
    m_table->setObjectName(QStringLiteral("TableName"));
    tableForm->addRow(QStringLiteral("Import to table"), m_table);
    tableLayout->addLayout(tableForm);
    m_createTable
        = makeButton(QStringLiteral("Create the table"), QStringLiteral("CreateTable"), tablePage);
    m_createTable->setToolTip(
        QStringLiteral("Make the table from the ticked fields, with types guessed from the "
                       "data; the statement is shown to be checked before it runs"));
    connect(m_createTable, &QPushButton::clicked, this, &TImpWzd::CreateTableClick);
    auto *createRow = new QHBoxLayout;
    createRow->addWidget(m_createTable);
    createRow->addStretch(1);
    tableLayout->addLayout(createRow);
    m_clearBefore = new QCheckBox(QStringLiteral("Clear table before insert"), tablePage);
    m_clearBefore->setObjectName(QStringLiteral("ClearBeforeInsert"));
    tableLayout->addWidget(m_clearBefore);
    m_insertDirectly = new QCheckBox(QStringLiteral("Insert directly"), tablePage);
    m_insertDirectly->setObjectName(QStringLiteral("InsertDirectly"));
    m_insertDirectly->setToolTip(
        QStringLiteral("Insert the rows into the table on the wizard's connection, in one "
                       "transaction, instead of writing a script"));
    tableLayout->addWidget(m_insertDirectly);
    m_skipBadRows = new QCheckBox(QStringLiteral("Skip bad rows"), tablePage);
    m_skipBadRows->setObjectName(QStringLiteral("SkipBadRows"));
    m_skipBadRows->setToolTip(
        QStringLiteral("Rows the database refuses are reported and the others inserted; "
                       "otherwise the first refused row rolls the import back"));
    auto *skipRow = new QHBoxLayout;
    skipRow->setContentsMargins(24, 0, 0, 0);
    skipRow->addWidget(m_skipBadRows);
    tableLayout->addLayout(skipRow);
    tableLayout->addStretch(1);
    connect(m_insertDirectly, &QCheckBox::toggled, m_skipBadRows, &QWidget::setEnabled);
    m_pages->addWidget(tablePage);

    // 4: the end.
    auto *finishPage = new QWidget(m_pages);
    auto *finishLayout = new QVBoxLayout(finishPage);
    m_finishText = new QLabel(finishPage);
    m_finishText->setObjectName(QStringLiteral("FinishText"));
    m_finishText->setWordWrap(true);
    finishLayout->addWidget(m_finishText);
    finishLayout->addStretch(1);
    m_pages->addWidget(finishPage);

    // 5: the folders and masks; 6: the table and fields of the files import.
    auto *dirsPage = new QWidget(m_pages);
    auto *dirsLayout = new QVBoxLayout(dirsPage);
    dirsLayout->addWidget(new QLabel(QStringLiteral("Directory and filters"), dirsPage));
    auto *dirRow = new QHBoxLayout;
    // An entry holds a folder and a mask in one text. Button2Click puts it into the list as typed,
    // apart from spaces at the ends, and SpeedButton1Click takes the folder out of it as the place
    // to start browsing.
    m_dirEdit = new QLineEdit(QStringLiteral("C:\\*.*"), dirsPage);
    m_dirEdit->setObjectName(QStringLiteral("DirEdit"));
    dirRow->addWidget(m_dirEdit, 1);
    QPushButton *pick = makeButton(QStringLiteral(".."), QStringLiteral("SpeedButton1"), dirsPage);
    pick->setMaximumWidth(32);
    dirRow->addWidget(pick);
    dirsLayout->addLayout(dirRow);
    auto *dirsBody = new QHBoxLayout;
    m_dirs = new QListWidget(dirsPage);
    m_dirs->setObjectName(QStringLiteral("Dirs"));
    dirsBody->addWidget(m_dirs, 1);
    auto *dirButtons = new QVBoxLayout;
    QPushButton *addDir = makeButton(QStringLiteral("Add"), QStringLiteral("Button2"), dirsPage);
    QPushButton *deleteDir
        = makeButton(QStringLiteral("Delete"), QStringLiteral("Button3"), dirsPage);
    QPushButton *clearDirs
        = makeButton(QStringLiteral("Clear"), QStringLiteral("Button4"), dirsPage);
    dirButtons->addWidget(addDir);
    dirButtons->addWidget(deleteDir);
    dirButtons->addWidget(clearDirs);
    dirButtons->addStretch(1);
    dirsBody->addLayout(dirButtons);
    dirsLayout->addLayout(dirsBody, 1);
    connect(pick, &QPushButton::clicked, this, &TImpWzd::SpeedButton1Click);
    connect(addDir, &QPushButton::clicked, this, &TImpWzd::Button2Click);
    connect(deleteDir, &QPushButton::clicked, this, &TImpWzd::Button3Click);
    connect(clearDirs, &QPushButton::clicked, this, &TImpWzd::Button4Click);
    m_pages->addWidget(dirsPage);
    m_pages->addWidget(buildFilesPage());

    const WizardChrome chrome = WizardChrome::build(this, m_banner, m_pages);
    m_progressText = chrome.progressText;
    m_progress = chrome.progress;
    m_stopButton = chrome.stop;
    m_back = chrome.back;
    m_next = chrome.next;
    m_close = chrome.close;
    connect(m_stopButton, &QPushButton::clicked, this, &TImpWzd::Stop);
    connect(m_back, &QPushButton::clicked, this, &TImpWzd::BackClick);
    connect(m_next, &QPushButton::clicked, this, &TImpWzd::NextClick);
    connect(m_close, &QPushButton::clicked, this, &TImpWzd::reject);
    resize(620, 480);
    // Puts the new controls into the idle state: Stop and the progress bar hidden, Back and Next
    // enabled. It has to come after the members are taken from the chrome, since setBusy uses them
    // without a null check.
    setBusy(false);
}

// The three edits at the bottom are not bound to the list. LinkListClick copies an item into them,
// Button7Click copies them back into the selected item, and Button5Click makes a new item of them;
// typing alone changes no link.
QWidget *TImpWzd::buildFieldsPage()
{
    auto *page = new QWidget(m_pages);
    auto *layout = new QVBoxLayout(page);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("The table starts at line "), page));
    m_firstRow = new QLineEdit(QStringLiteral("1"), page);
    m_firstRow->setObjectName(QStringLiteral("FirstROW"));
    // The upper bound, 1073741824, fits into an int, which matters because headerFromWorkbook
    // casts the line number to int.
    m_firstRow->setValidator(new QIntValidator(1, 1 << 30, m_firstRow));
    m_firstRow->setMaximumWidth(70);
    m_firstRow->setToolTip(QStringLiteral("The line of a text file, or the row of a workbook, "
                                          "where the table starts (1 for the first)"));
    top->addWidget(m_firstRow);
    top->addSpacing(16);
    m_firstLineNames = new QCheckBox(QStringLiteral("That line holds the column names"), page);
    m_firstLineNames->setObjectName(QStringLiteral("FirstLineNames"));
    m_firstLineNames->setChecked(true);
    m_firstLineNames->setToolTip(
        QStringLiteral("Ticked: the line names the columns and the data start on the next "
                       "line. Cleared: the data start on the line itself."));
    top->addWidget(m_firstLineNames);
    top->addSpacing(16);
    top->addWidget(new QLabel(QStringLiteral("Separator"), page));
    m_separator = new QLineEdit(QStringLiteral(","), page);
    m_separator->setObjectName(QStringLiteral("Separator"));
    // The separator is at most one character, but it can still be empty, so headerFromText and
    // runImport each check for that before a text file is read.
    m_separator->setMaxLength(1);
    m_separator->setMaximumWidth(40);
    top->addWidget(m_separator);
    top->addStretch(1);
    layout->addLayout(top);

    auto *body = new QHBoxLayout;
    m_links = new QTreeWidget(page);
    m_links->setObjectName(QStringLiteral("LinkList"));
    m_links->setColumnCount(3);
    m_links->setHeaderLabels({QStringLiteral("Table field"),
                              QStringLiteral("Cell Name"),
                              QStringLiteral("Cell Number")});
    // The list is flat: links() walks the top-level items only, so an item placed under another
    // would be left out of the import.
    m_links->setRootIsDecorated(false);
    m_links->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_links->header()->setStretchLastSection(true);
    // itemClicked reports mouse clicks, so moving through the list with the arrow keys does not
    // change the edits. The lambda drops the column the signal also carries.
    connect(m_links, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        LinkListClick(item);
    });
    body->addWidget(m_links, 1);

    auto *buttons = new QGridLayout;
    // Each entry holds a caption, an object name and a slot. The loop below creates, connects and
    // places the buttons, so a new button needs only a line here, and the order of the lines is
    // the order on the page.
    const struct
    {
        const char *caption;
        const char *name;
        void (TImpWzd::*slot)();
    } kButtons[] = {
        {"Generate header", "Button12", &TImpWzd::Button12Click},
        {"Add", "Button5", &TImpWzd::Button5Click},
        {"Edit", "Button7", &TImpWzd::Button7Click},
        {"Delete", "Button6", &TImpWzd::Button6Click},
        {"Clear", "Button10", &TImpWzd::Button10Click},
        {"Save", "Button8", &TImpWzd::Button8Click},
        {"Load", "Button9", &TImpWzd::Button9Click},
        {"Save As", "Button13", &TImpWzd::Button13Click},
        {"Load As", "Button14", &TImpWzd::Button14Click},
        {"Get Count", "Button16", &TImpWzd::Button16Click},
    };
    int row = 0;
    for (const auto &b : kButtons) {
        QPushButton *button
            = makeButton(QString::fromLatin1(b.caption), QString::fromLatin1(b.name), page);
        connect(button, &QPushButton::clicked, this, b.slot);
        buttons->addWidget(button, row++, 0);
    }
    // After the loop row equals the number of buttons, so the stretch goes to the empty grid row
    // under the last one and keeps the buttons together at the top.
    buttons->setRowStretch(row, 1);
    body->addLayout(buttons);
    layout->addLayout(body, 1);

    auto *editor = new QHBoxLayout;
    m_editTable = new QLineEdit(page);
    m_editTable->setObjectName(QStringLiteral("EditTable"));
    m_editCell = new QLineEdit(page);
    m_editCell->setObjectName(QStringLiteral("EditCell"));
    m_editNumber = new QLineEdit(page);
    m_editNumber->setObjectName(QStringLiteral("EditNumber"));
    m_editNumber->setMaximumWidth(80);
    editor->addWidget(new QLabel(QStringLiteral("Field"), page));
    editor->addWidget(m_editTable, 1);
    editor->addWidget(new QLabel(QStringLiteral("Cell Name"), page));
    editor->addWidget(m_editCell, 1);
    editor->addWidget(new QLabel(QStringLiteral("Cell Number"), page));
    editor->addWidget(m_editNumber);
    layout->addLayout(editor);
    return page;
}

// Most rows pair a tick box with the name of a table column. filesOptions passes both on
// separately, so clearing a box leaves the typed name in place for a later run.
QWidget *TImpWzd::buildFilesPage()
{
    auto *page = new QWidget(m_pages);
    auto *layout = new QVBoxLayout(page);
    auto *grid = new QGridLayout;
    int row = 0;
    const auto edit = [page](const QString &name, const QString &text) {
        auto *e = new QLineEdit(text, page);
        e->setObjectName(name);
        return e;
    };
    const auto check = [page](const QString &name, const QString &caption) {
        auto *c = new QCheckBox(caption, page);
        c->setObjectName(name);
        c->setChecked(true);
        return c;
    };
    m_tableEdit = edit(QStringLiteral("TableEdit"), QStringLiteral("MEDIA"));
    grid->addWidget(new QLabel(QStringLiteral("Table :"), page), row, 0);
    // row moves on only with the last widget of a grid row, so that the label and the edit share
    // one row. The rows with three widgets further down follow the same rule.
    grid->addWidget(m_tableEdit, row++, 1);
    m_idStart = edit(QStringLiteral("IDStart"), QStringLiteral("1"));
    grid->addWidget(new QLabel(QStringLiteral("Start ID"), page), row, 0);
    grid->addWidget(m_idStart, row++, 1);

    m_chkId = check(QStringLiteral("ChkID"), QStringLiteral("Field to insert ID :"));
    m_idEdit = edit(QStringLiteral("IDEdit"), QStringLiteral("ID"));
    grid->addWidget(m_chkId, row, 0);
    grid->addWidget(m_idEdit, row++, 1);
    m_chkBlob = check(QStringLiteral("ChkBlob"), QStringLiteral("Field to insert blob data :"));
    m_blobEdit = edit(QStringLiteral("BlobEdit"), QStringLiteral("DATA"));
    grid->addWidget(m_chkBlob, row, 0);
    grid->addWidget(m_blobEdit, row++, 1);
    m_chkFileName
        = check(QStringLiteral("ChkFileName"), QStringLiteral("Field to insert filename :"));
    m_fileNameEdit = edit(QStringLiteral("FilenameEdit"), QStringLiteral("FILE_NAME"));
    // Made without the check helper, because that one ticks its boxes and this one starts cleared.
    m_chkFullName = new QCheckBox(QStringLiteral("Full file name"), page);
    m_chkFullName->setObjectName(QStringLiteral("ChkFullname"));
    grid->addWidget(m_chkFileName, row, 0);
    grid->addWidget(m_fileNameEdit, row, 1);
    grid->addWidget(m_chkFullName, row++, 2);
    m_chkFileSize
        = check(QStringLiteral("ChkFilesize"), QStringLiteral("Field to insert filesize :"));
    m_fileSizeEdit = edit(QStringLiteral("FileSizeEdit"), QStringLiteral("FILE_SIZE"));
    grid->addWidget(m_chkFileSize, row, 0);
    grid->addWidget(m_fileSizeEdit, row++, 1);
    m_chkMisc = check(QStringLiteral("ChkMisc"), QStringLiteral("Misc Field :"));
    m_miscEdit = edit(QStringLiteral("MiscEditor"), QStringLiteral("COPYRIGTH_ID"));
    m_value = edit(QStringLiteral("VALUE"), QStringLiteral("1"));
    m_value->setToolTip(QStringLiteral("The value of the misc field (empty: NULL)"));
    grid->addWidget(m_chkMisc, row, 0);
    grid->addWidget(m_miscEdit, row, 1);
    grid->addWidget(m_value, row++, 2);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    layout->addStretch(1);
    return page;
}

// --- state ------------------------------------------------------------------------------------

void TImpWzd::setConnectionString(const QString &connectionString)
{
    // The script is written for the database of the connection, without connecting: its
    // provider tells how dates and texts are written.
    m_literals = {};
    try {
        const QString provider
            = ConnectionString::parse(connectionString).value(QStringLiteral("Provider"));
        // An unknown provider leaves the default style set at the top, so the style of an earlier
        // connection string does not carry over to this one.
        if (const ProviderInfo *info = ProviderRegistry::find(provider))
            m_literals = Export::SqlLiteralStyle::forDriver(info->driver);
    } catch (const AppError &) {
        // A string that does not parse fails when it is opened; the script takes plain texts.
    }
    // The connection is used by the worker's jobs, so it is changed in a job too. It gets the
    // string but is not opened; the runs open it when they need it, and a wrong string shows up
    // only then. The lambda holds connectionString by reference, so the job has to be over before
    // this method returns, which rules out runAsync here.
    m_worker->runSync([&connectionString](DbConnection &connection) {
        connection.close();
        connection.setConnectionString(connectionString);
    });
}

QString TImpWzd::defaultLinkFile() const
{
    return QDir(m_dataDir).filePath(QStringLiteral("cells.dat"));
}

// With a handler set, reportError passes it the message and the error's class name and shows no
// box itself. Messages about missing input go straight to m_interaction and do not reach the
// handler.
void TImpWzd::setErrorHandler(std::function<void(const AppError &)> handler)
{
    m_errorHandler = std::move(handler);
}

// scriptDone passes the finished text to this function. Without one the script is dropped, though
// its counts are still shown.
void TImpWzd::setOpenScript(std::function<void(const QString &)> open)
{
    m_openScript = std::move(open);
}

TImpWzd::Format TImpWzd::format() const
{
    for (int i = 0; i < 3; ++i) {
        if (m_formatButtons[i]->isChecked())
            return Format(i);
    }
    return Csv;
}

void TImpWzd::setFormat(Format format)
{
    m_formatButtons[format]->setChecked(true);
}

int TImpWzd::page() const
{
    return m_pages->currentIndex();
}

QList<Import::Link> TImpWzd::links() const
{
    QList<Import::Link> out;
    for (int i = 0; i < m_links->topLevelItemCount(); ++i)
        out << linkOf(m_links->topLevelItem(i));
    return out;
}

// Replaces the whole list, so an empty argument clears it. Callers that want to keep the present
// links use addLink.
void TImpWzd::setLinks(const QList<Import::Link> &links)
{
    m_links->clear();
    for (const Import::Link &l : links)
        addLink(l);
}

// Giving the tree as parent appends the item at the end and makes the tree its owner. Equal links
// are not looked for, so the same link can stand in the list twice.
void TImpWzd::addLink(const Import::Link &link)
{
    auto *item = new QTreeWidgetItem(m_links, {link.target, link.source, link.number});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, link.checked ? Qt::Checked : Qt::Unchecked);
}

// Takes a snapshot of the controls, so that a run works with what was set when it started. It
// reads widgets and therefore belongs on the window's thread; the jobs receive the result by
// value. "Insert directly" is not part of it, since runImport uses that box itself to choose the
// kind of run.
Import::Options TImpWzd::importOptions() const
{
    Import::Options o;
    o.source
        = format() == Workbook ? Import::Options::Source::Workbook : Import::Options::Source::Csv;
    o.file = m_file->text().trimmed();
    o.separator = m_separator->text();
    // The data start at the table's first line, or after it when it names the columns: a text
    // file's record counted from 0, a workbook's row counted from 1.
    const qint64 first = firstLine();
    const qint64 names = m_firstLineNames->isChecked() ? 1 : 0;
    o.firstData = format() == Workbook ? first + names : first - 1 + names;
    o.table = m_table->text().trimmed();
    o.clearBefore = m_clearBefore->isChecked();
    o.links = links();
    o.skipBadRows = m_skipBadRows->isChecked();
    o.literals = m_literals;
    return o;
}

Import::FilesOptions TImpWzd::filesOptions() const
{
    Import::FilesOptions o;
    o.table = m_tableEdit->text().trimmed();
    // The folders come from the list alone, whatever a new FilesOptions starts with. An empty list
    // is caught in runFiles.
    o.dirs.clear();
    for (int i = 0; i < m_dirs->count(); ++i)
        o.dirs << m_dirs->item(i)->text();
    o.withId = m_chkId->isChecked();
    o.idField = m_idEdit->text().trimmed();
    o.startId = m_idStart->text();
    o.withBlob = m_chkBlob->isChecked();
    o.blobField = m_blobEdit->text().trimmed();
    o.withFileName = m_chkFileName->isChecked();
    o.fileNameField = m_fileNameEdit->text().trimmed();
    o.fullName = m_chkFullName->isChecked();
    o.withFileSize = m_chkFileSize->isChecked();
    o.fileSizeField = m_fileSizeEdit->text().trimmed();
    o.withMisc = m_chkMisc->isChecked();
    o.miscField = m_miscEdit->text().trimmed();
    // Unlike the column names this value is not trimmed, since spaces can be part of what is to be
    // stored.
    o.miscValue = m_value->text();
    return o;
}

// --- navigation -------------------------------------------------------------------------------

void TImpWzd::showEvent(QShowEvent *event)
{
    // A wizard shown again starts at the first page without the message of the last run, while the
    // other controls keep their values.
    goTo(FormatPage);
    m_progressText->clear();
    m_progressText->hide();
    QDialog::showEvent(event);
}

// Changes the page, the caption and the Back button together; setting the index of m_pages
// directly would leave the last two behind. The number is not checked and has to be a valid index
// of kPageCaptions.
void TImpWzd::goTo(int page)
{
    m_pages->setCurrentIndex(page);
    m_back->setVisible(page != FormatPage);
    m_banner->setText(QLatin1Char(' ') + QString::fromLatin1(kPageCaptions[page]));
}

// Switches the window between idle and running. An empty text clears and hides the progress line,
// so the done methods set their own message after setBusy(false), not before. The Close button is
// left enabled on purpose of reject(), which has a way of its own to close during a run.
void TImpWzd::setBusy(bool busy, const QString &text)
{
    m_busy = busy;
    m_back->setEnabled(!busy);
    m_next->setEnabled(!busy);
    m_stopButton->setVisible(busy);
    m_progress->setVisible(busy);
    if (busy) {
        // A range from 0 to 0 makes QProgressBar show a moving busy sign. The runs report how much
        // is done, not how much there is in all, so no percentage could be shown.
        m_progress->setRange(0, 0);
        m_progress->setValue(0);
    }
    m_progressText->setText(text);
    m_progressText->setVisible(!text.isEmpty());
}

// The paths part at the first page: CSV and workbook go through pages 0, 1, 2, 3 and 4, the files
// import through 0, 5 and 6. The step from page 3 and the one on page 6 start the work, and Next
// on the finish page does nothing.
void TImpWzd::NextClick()
{
    if (m_busy)
        return;
    m_progressText->clear();
    m_progressText->hide();
    switch (page()) {
    case FormatPage:
        goTo(format() == Files ? DirsPage : FilePage);
        return;
    case FilePage:
        if (format() == Csv)
            guessFirstLineNames();
        goTo(FieldsPage);
        return;
    case FieldsPage:
        goTo(page() + 1);
        return;
    case TablePage:
        // The page turns before the run starts because runImport may itself go back to the fields
        // page, when the separator or every tick is missing. In the other order this call would
        // replace that page with the finish page.
        goTo(FinishPage);
        runImport();
        return;
    case DirsPage:
        goTo(FilesPage);
        return;
    case FilesPage:
        runFiles();
        return;
    default:
        return;
    }
}

// Going back is one number less within a path. Page 5 is the exception: it is reached from page 0,
// and 5 - 1 would lead to the finish page of the other path.
void TImpWzd::BackClick()
{
    if (m_busy)
        return;
    m_progressText->clear();
    m_progressText->hide();
    switch (page()) {
    case FormatPage:
        return;
    case DirsPage:
        goTo(FormatPage);
        return;
    case FilesPage:
        goTo(DirsPage);
        return;
    default:
        goTo(page() - 1);
        return;
    }
}

void TImpWzd::Stop()
{
    if (!m_busy)
        return;
    // The flag goes up before the statement is cancelled. A cancelled statement fails in the job,
    // and the code there asks m_stop whether the user wanted that; in the other order it could
    // look too early and report an error.
    m_stop = true;
    m_worker->cancel();
}

// The Close button, Esc and the window's close box all lead here. During a run it only asks for a
// stop, and finishWork closes the window once the run has reported back. The done methods
// therefore call setBusy(false) before reject(): with m_busy still set the window would stay open.
void TImpWzd::reject()
{
    if (m_busy) {
        // Closing waits for the work to stop; the window answers meanwhile.
        m_closeWhenIdle = true;
        Stop();
        return;
    }
    QDialog::reject();
}

// QDialog sends both accept() and reject() through here, so the controls are saved however the
// wizard closes, and a failed save does not hold it open. Lowering m_closeWhenIdle matters to the
// callers that close first and call finishWork next: it finds the flag down and does not close the
// window again.
void TImpWzd::done(int result)
{
    m_closeWhenIdle = false;
    // The state is kept at once, not only when the program ends.
    try {
        m_keeper->save();
    } catch (const AppError &e) {
        qWarning("Cannot save the import wizard's state: %s", qPrintable(e.message()));
    }
    QDialog::done(result);
}

// Finds a place for a file dialog to open at: the path itself if it exists, else its folder if
// that exists, else the home folder. On Windows "C:\import.cvs" becomes "C:/import.cvs" and,
// without such a file, gives "C:/". A bare name must contain a slash to count for its folder, as
// QFileInfo would otherwise resolve it against the program's current folder.
QString TImpWzd::startFolder(const QString &path) const
{
    QString p = path.trimmed();
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo info(p);
    if (!p.isEmpty() && info.exists())
        return info.absoluteFilePath();
    if (!p.isEmpty() && info.absoluteDir().exists() && p.contains(QLatin1Char('/')))
        return info.absolutePath();
    return QDir::homePath();
}

// --- page 1 -----------------------------------------------------------------------------------

void TImpWzd::Button1Click()
{
    const std::optional<QString> name = m_interaction.openFileName(
        QStringLiteral("Select"), startFolder(m_file->text()), kSourceFilter);
    // No value and an empty name both leave the edit as it was.
    if (name && !name->isEmpty())
        m_file->setText(QDir::toNativeSeparators(*name));
}

// --- page 2: the links ------------------------------------------------------------------------

bool TImpWzd::linkEditorComplete()
{
    // The cell number may stay empty; a link typed by hand needs only its field and its cell name.
    if (m_editTable->text().isEmpty() || m_editCell->text().isEmpty()) {
        m_interaction.error(QStringLiteral("Can add link.Enter all fields!"));
        return false;
    }
    return true;
}

// With extended selection the current item can be unselected, for instance after Ctrl and a click
// on it, so it counts only while selected. Otherwise the first selected item is taken, and null
// means that nothing is selected.
QTreeWidgetItem *TImpWzd::selectedLink() const
{
    QTreeWidgetItem *item = m_links->currentItem();
    if (item && item->isSelected())
        return item;
    const QList<QTreeWidgetItem *> selected = m_links->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// New links start without a tick, as the generated ones do, and runImport turns back to this page
// when no link is ticked.
void TImpWzd::Button5Click()
{
    if (!linkEditorComplete())
        return;
    addLink({m_editTable->text(), m_editCell->text(), m_editNumber->text(), false});
}

// The texts are changed in place, so the item keeps its tick and its position. With several items
// selected only the one from selectedLink() changes.
void TImpWzd::Button7Click()
{
    if (!linkEditorComplete())
        return;
    QTreeWidgetItem *item = selectedLink();
    if (!item)
        return;
    item->setText(0, m_editTable->text());
    item->setText(1, m_editCell->text());
    item->setText(2, m_editNumber->text());
}

void TImpWzd::Button6Click()
{
    // Deleting an item takes it out of the tree. selectedItems() returns a list of its own, so the
    // one being walked does not change while the items go.
    qDeleteAll(m_links->selectedItems());
}

void TImpWzd::Button10Click()
{
    m_links->clear();
}

void TImpWzd::LinkListClick(QTreeWidgetItem *item)
{
    if (!item)
        return;
    m_editTable->setText(item->text(0));
    m_editCell->setText(item->text(1));
    m_editNumber->setText(item->text(2));
}

void TImpWzd::Button8Click()
{
    try {
        // mkpath creates missing parent folders too and does nothing when the folder is already
        // there, so the first save needs no preparation.
        QDir().mkpath(m_dataDir);
        Import::writeLinks(defaultLinkFile(), links());
    } catch (const AppError &e) {
        reportError(e.message(), e.className());
    }
}

// The file is read before setLinks clears the list, so a file that fails to load leaves the
// present links alone. When nothing has been saved yet the button does nothing.
void TImpWzd::Button9Click()
{
    const QString file = defaultLinkFile();
    if (!QFileInfo(file).isFile())
        return;
    try {
        setLinks(Import::readLinks(file));
    } catch (const AppError &e) {
        reportError(e.message(), e.className());
    }
}

void TImpWzd::Button13Click()
{
    const std::optional<QString> name = m_interaction.saveFileName(
        QStringLiteral("Save As"), startFolder(defaultLinkFile()), kLinkFilter);
    if (!name || name->isEmpty())
        return;
    try {
        Import::writeLinks(*name, links());
    } catch (const AppError &e) {
        reportError(e.message(), e.className());
    }
}

// Adds to the list where Button9Click replaces it, so loading the same file twice lists its links
// twice.
void TImpWzd::Button14Click()
{
    const std::optional<QString> name = m_interaction.openFileName(
        QStringLiteral("Load As"), startFolder(defaultLinkFile()), kLinkFilter);
    if (!name || name->isEmpty())
        return;
    try {
        for (const Import::Link &l : Import::readLinks(*name))
            addLink(l);
    } catch (const AppError &e) {
        reportError(e.message(), e.className());
    }
}

void TImpWzd::Button16Click()
{
    // The data rows the import reads: records of the file, not its lines.
    Import::Options options = importOptions();
    // Only this copy loses its links; the list on the page keeps them.
    options.links.clear();
    try {
        const qint64 rows = Import::countRows(options);
        m_interaction.information(QStringLiteral("Count %1").arg(rows), QStringLiteral("info"));
    } catch (const AppError &e) {
        reportError(e.message(), e.className());
    }
}

// Appends the columns found to the links already there, so a second press lists them again unless
// the list was cleared. Any format other than a workbook is read as text.
void TImpWzd::Button12Click()
{
    const QString file = m_file->text().trimmed();
    if (!QFileInfo(file).isFile()) {
        m_interaction.error(QStringLiteral("File not exists !"));
        return;
    }
    try {
        if (format() == Workbook)
            headerFromWorkbook(file);
        else
            headerFromText(file);
    } catch (const AppError &e) {
        reportError(e.message(), e.className());
    }
}

// Makes one link for each value of the table's first record, numbered from 0, whereas
// headerFromWorkbook numbers from 1. The record "id,name" gives id with 0 and name with 1; with
// the names box cleared it gives Column1 with 0 and Column2 with 1.
void TImpWzd::headerFromText(const QString &file)
{
    if (m_separator->text().isEmpty()) {
        m_interaction.error(QStringLiteral("Enter the separator of the file."));
        return;
    }
    // Only the table's first line is read, however long the file.
    const QStringList first
        = Import::firstRecords(file, m_separator->text(), firstLine() - 1, 1).value(0);
    const bool named = m_firstLineNames->isChecked();
    // When no record came back, value(0) has given an empty list, and the loop adds nothing.
    for (qsizetype c = 0; c < first.size(); ++c) {
        const QString name = named ? first.at(c) : QStringLiteral("Column%1").arg(c + 1);
        addLink({name, name, QString::number(c), false});
    }
    // The encoding the import will read the file with, decided from the whole file.
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        throw FileError::openFailed(file, in.errorString());
    DelimitedReader reader(in, m_separator->text());
    reader.setSourceName(file);
    QStringList values;
    // The record itself is dropped; the reader is used here only for the name of the encoding.
    reader.next(values);
    m_progressText->setText(QStringLiteral("The file is read as %1.").arg(reader.encodingName()));
    m_progressText->show();
}

// Numbers the columns from 1 by their place in the row, including the empty ones. The cells "id",
// "" and "name" give id with 1 and name with 3: a nameless column is skipped, but those after it
// keep their numbers. With the names box cleared the empty cell stays, as Column2.
void TImpWzd::headerFromWorkbook(const QString &file)
{
    const int row = int(firstLine());
    const bool named = m_firstLineNames->isChecked();
    // Every cell of the row; the data rows find their columns by these names.
    const QStringList cells = Import::workbookRow(file, row);
    for (qsizetype column = 0; column < cells.size(); ++column) {
        if (named && cells[column].isEmpty())
            continue;
        const QString name = named ? cells[column] : QStringLiteral("Column%1").arg(column + 1);
        addLink({name, name, QString::number(column + 1), false});
    }
}

// --- page 5: the folders ----------------------------------------------------------------------

void TImpWzd::Button2Click()
{
    const QString entry = m_dirEdit->text().trimmed();
    if (!entry.isEmpty())
        m_dirs->addItem(entry);
}

void TImpWzd::Button3Click()
{
    // Deleting the item also removes it from the list. With no current item the pointer is null,
    // and delete does nothing.
    delete m_dirs->currentItem();
}

void TImpWzd::Button4Click()
{
    // An empty list needs no question, so the confirmation is asked only when there is something
    // to lose.
    if (m_dirs->count() == 0)
        return;
    if (m_interaction.confirm(windowTitle(), QStringLiteral("Clear all?")))
        m_dirs->clear();
}

void TImpWzd::SpeedButton1Click()
{
    const Import::DirEntry entry = Import::splitEntry(m_dirEdit->text());
    const QString start = !entry.folder.isEmpty() && QFileInfo(entry.folder).isDir()
                              ? QFileInfo(entry.folder).absoluteFilePath()
                              : QDir::homePath();
    const std::optional<QString> folder
        = m_interaction.folder(QStringLiteral("Directory and filters"), start);
    if (!folder || folder->isEmpty())
        return;
    // The chosen folder always gets the mask *.*, in place of a mask typed before. On Windows
    // "D:\Pics" becomes "D:\Pics\*.*", while the root "D:\" already ends with the separator and
    // becomes "D:\*.*".
    QString text = QDir::toNativeSeparators(*folder);
    if (!text.endsWith(QDir::separator()))
        text += QDir::separator();
    m_dirEdit->setText(text + QStringLiteral("*.*"));
}

// --- the work ---------------------------------------------------------------------------------

void TImpWzd::reportError(const QString &message, const QString &className)
{
    if (m_errorHandler)
        m_errorHandler(AppError(message, className));
    else
        m_interaction.error(message);
}

// Opens the connection on first use and tells the worker about it; later runs find it open. The
// flag is asked after the opening, because that can take long and the user may have pressed Stop
// meanwhile. The exception leads to the same handler as a stop during the work.
void TImpWzd::openForStop(DbConnection &connection)
{
    if (!connection.isOpen()) {
        connection.open();
        m_worker->connectionOpened();
    }
    if (m_stop.load())
        throw ExportStopped();
}

// The last step of each run, including one that ends at a check before any work started, so that
// listeners of workDone get an answer. The window closes here only if the user tried to close it
// during the run and it has not been closed since.
void TImpWzd::finishWork(bool ok)
{
    emit workDone(ok);
    if (m_closeWhenIdle)
        QDialog::reject();
}

// Checks the input and then starts one of the two kinds of run. Missing links or a missing file
// close the wizard, whereas a missing separator or missing ticks lead back to the fields page,
// where they can be put right. The separator matters to text files only, so it is not checked for
// a workbook.
void TImpWzd::runImport()
{
    const Import::Options o = importOptions();
    const bool workbook = o.source == Import::Options::Source::Workbook;
    if (workbook) {
        if (o.links.isEmpty() || !QFileInfo(o.file).isFile()) {
            m_interaction.error(QStringLiteral("Fields is empty or file not exist !"));
            reject();
            finishWork(false);
            return;
        }
    } else {
        if (o.links.isEmpty()) {
            m_interaction.error(QStringLiteral("Fields information empty !"));
            reject();
            finishWork(false);
            return;
        }
        if (!QFileInfo(o.file).isFile()) {
            m_interaction.error(QStringLiteral("File not exists !"));
            reject();
            finishWork(false);
            return;
        }
        if (o.separator.isEmpty()) {
            // Nothing can be read without it; the user types it on page 2.
            goTo(FieldsPage);
            m_interaction.error(QStringLiteral("Enter the separator of the file."));
            finishWork(false);
            return;
        }
    }
    if (std::none_of(
            o.links.begin(), o.links.end(), [](const Import::Link &l) { return l.checked; })) {
        // Nothing would be written: the user ticks the fields on page 2.
        goTo(FieldsPage);
        m_interaction.error(
            QStringLiteral("No field is ticked: tick the fields of the list to import."));
        finishWork(false);
        return;
    }
    m_finishText->setText(
        m_insertDirectly->isChecked()
            ? QStringLiteral("Inserting the rows of %1 into %2.").arg(o.file, o.table)
            : QStringLiteral("Writing the script of %1.").arg(o.file));
    if (m_insertDirectly->isChecked())
        runDirect(o);
    else
        runScript(o);
}

// Writes the script into memory in a job and passes the text to scriptDone. m_stop is lowered
// before the job starts, or a stop from an earlier run would end this one at once. The options are
// captured by value, since the job goes on after this method has returned.
void TImpWzd::runScript(const Import::Options &options)
{
    m_stop = false;
    setBusy(true, QStringLiteral("Writing the script..."));
    m_worker->runAsync([this, options](DbConnection &connection) {
        ExportControl control;
        control.stop = &m_stop;
        // Called within the job, so the text is set by a queued call on the window's thread, where
        // widgets have to be used. The m_busy test keeps a late report from bringing back a
        // progress text that setBusy(false) has cleared.
        control.progress = [this](qint64 rows) {
            QMetaObject::invokeMethod(
                this,
                [this, rows] {
                    if (m_busy)
                        m_progressText->setText(QStringLiteral("%1 rows read").arg(rows));
                },
                Qt::QueuedConnection);
        };
        LimitedBuffer buffer(MaxScriptBytes);
        buffer.open(QIODevice::WriteOnly);
        Import::Summary summary;
        QString error;
        QString errorClass;
        bool stopped = false;
        try {
            // Values of text columns go in as written, when the table can be read.
            Import::Options typed = options;
            // This try has handlers of its own so that a database that cannot be reached costs
            // only the knowledge of the text columns. The outer handlers would turn the same
            // failure into a failed run, although a script can be written without a connection.
            try {
                if (!connection.isOpen())
                    connection.open();
                typed.textColumns = Import::textColumnsOf(
                    connection, Import::sqlName(options.table, connection.database().driver()));
            } catch (const AppError &) {
                // No database to ask: every value as it reads.
            }
            summary = Import::writeScript(buffer, typed, control);
        } catch (const ExportStopped &) {
            stopped = true;
        } catch (const AppError &e) {
            error = e.message();
            errorClass = e.className();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
            errorClass = QStringLiteral("Exception");
        }
        // A refused write may also have come back as an error, so scriptDone looks at this flag
        // before it looks at the error text.
        const bool tooBig = buffer.overflowed();
        QString script;
        // After a stop or an error the text stays empty, so a script cut off in the middle is not
        // handed over.
        if (error.isEmpty() && !stopped)
            script = QString::fromUtf8(buffer.data());
        buffer.close();
        QMetaObject::invokeMethod(
            this,
            [this, script, summary, error, errorClass, tooBig, stopped] {
                scriptDone(script, summary, error, errorClass, tooBig, stopped);
            },
            Qt::QueuedConnection);
    });
}

// Runs on the window's thread after the job. The order of the tests matters: a stop or an
// oversized script keeps the wizard open for another try, even if an error text came along, and
// only other errors close it. Each way out ends in finishWork, with true only for a finished
// script.
void TImpWzd::scriptDone(const QString &script,
                         const Import::Summary &summary,
                         const QString &error,
                         const QString &errorClass,
                         bool tooBig,
                         bool stopped)
{
    setBusy(false);
    const bool workbook = format() == Workbook;
    if (stopped || tooBig) {
        // The wizard stays, on the page where "Insert directly" is.
        goTo(TablePage);
        if (stopped) {
            m_progressText->setText(QStringLiteral("Stopped."));
            m_progressText->show();
        } else {
            m_interaction.warning(
                QStringLiteral("The script would be larger than %1 MB, too large to open in an "
                               "editor. Check \"Insert directly\" to insert the rows into the "
                               "table on the wizard's connection instead.")
                    .arg(MaxScriptBytes / (1024 * 1024)),
                windowTitle());
        }
        finishWork(false);
        return;
    }
    if (!error.isEmpty()) {
        if (workbook)
            reportError(error, errorClass);
        else
            m_interaction.error(QStringLiteral("Error!") + QLatin1Char('\n') + error,
                                QStringLiteral("Error."));
        reject();
        finishWork(false);
        return;
    }
    // The script is handed over before the boxes with the counts appear, and before the wizard
    // closes.
    if (m_openScript)
        m_openScript(script);
    if (const QStringList notes = Import::notes(summary); !notes.isEmpty())
        m_interaction.information(notes.join(QLatin1Char('\n')), windowTitle());
    m_interaction.information(
        workbook ? QStringLiteral("Sql script is generated. Count :%1").arg(summary.scriptLines)
                 : QStringLiteral("Generate sql script :%1").arg(summary.scriptLines),
        QStringLiteral("Complete."));
    if (summary.refused > 0) {
        // Lines whose values do not line up with the header are not in the script: say which.
        m_interaction.warning(
            QStringLiteral("%1 rows of the file are not in the script:\n").arg(summary.refused)
                + lines(summary.errors),
            windowTitle());
    }
    accept();
    finishWork(true);
}

// Same course as runScript, but the job needs an open connection, so a failure to open ends the
// run. If the insert finishes before Stop takes hold, nothing is rolled back, stopped stays false
// and the rows are reported as inserted.
void TImpWzd::runDirect(const Import::Options &options)
{
    m_stop = false;
    setBusy(true, QStringLiteral("Inserting..."));
    m_worker->runAsync([this, options](DbConnection &connection) {
        ExportControl control;
        control.stop = &m_stop;
        control.progress = [this](qint64 rows) {
            QMetaObject::invokeMethod(
                this,
                [this, rows] {
                    if (m_busy)
                        m_progressText->setText(QStringLiteral("%1 rows read").arg(rows));
                },
                Qt::QueuedConnection);
        };
        Import::Summary summary;
        QString error;
        QString errorClass;
        bool stopped = false;
        try {
            openForStop(connection);
            summary = Import::insertDirectly(connection, options, control);
            // The statement Stop interrupted reads as a refused row that rolled everything back.
            if (summary.rolledBack && (m_stop.load() || m_worker->cancelled()))
                stopped = true;
        } catch (const ExportStopped &) {
            stopped = true;
        } catch (const AppError &e) {
            // Stop interrupts the statement: the database's message is not the user's news.
            stopped = m_stop.load() || m_worker->cancelled();
            // The text is kept even when the failure comes from Stop; directDone tests stopped
            // first and then shows none of it.
            error = e.message();
            errorClass = e.className();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
            errorClass = QStringLiteral("Exception");
        }
        QMetaObject::invokeMethod(
            this,
            [this, summary, error, errorClass, stopped] {
                directDone(summary, error, errorClass, stopped);
            },
            Qt::QueuedConnection);
    });
}

// Tells three failures apart, in this order: a stop keeps the wizard on the table page, a thrown
// error goes to reportError, and a refused row that undid the import shows its messages. Refused
// rows without a rollback still count as success, shown as a warning.
void TImpWzd::directDone(const Import::Summary &summary,
                         const QString &error,
                         const QString &errorClass,
                         bool stopped)
{
    setBusy(false);
    if (stopped) {
        goTo(TablePage);
        m_progressText->setText(QStringLiteral("Stopped: nothing was inserted."));
        m_progressText->show();
        finishWork(false);
        return;
    }
    if (!error.isEmpty()) {
        reportError(error, errorClass);
        reject();
        finishWork(false);
        return;
    }
    QString text;
    if (summary.rolledBack) {
        text = QStringLiteral("A row was refused: the import was rolled back and nothing was "
                              "inserted.\n")
               + lines(summary.errors);
        m_interaction.error(text, windowTitle());
        reject();
        finishWork(false);
        return;
    }
    text = QStringLiteral("%1 rows inserted, %2 rows refused.")
               .arg(summary.inserted)
               .arg(summary.refused);
    for (const QString &note : Import::notes(summary))
        text += QLatin1Char('\n') + note;
    if (summary.refused > 0) {
        text += QLatin1Char('\n') + lines(summary.errors);
        // The list of messages can be shorter than the number of refused rows. With 250 rows
        // refused and 100 messages kept, the dots show that the list is not complete.
        if (summary.refused > summary.errors.size())
            text += QStringLiteral("\n...");
        m_interaction.warning(text, QStringLiteral("Complete."));
    } else {
        m_interaction.information(text, QStringLiteral("Complete."));
    }
    accept();
    finishWork(true);
}

// Stores whole files in a job, with the options read beforehand on the window's thread. A failure
// can come back in two ways: thrown, in error, or recorded in summary.error with the file it
// happened at, and filesDone reports the two differently.
void TImpWzd::runFiles()
{
    const Import::FilesOptions options = filesOptions();
    if (options.dirs.isEmpty()) {
        m_interaction.error(QStringLiteral("List is empty!"));
        reject();
        finishWork(false);
        return;
    }
    m_stop = false;
    setBusy(true, QStringLiteral("Inserting the files..."));
    m_worker->runAsync([this, options](DbConnection &connection) {
        Import::FilesControl control;
        control.stop = &m_stop;
        control.progress = [this](qint64 files, qint64 bytes) {
            QMetaObject::invokeMethod(
                this,
                [this, files, bytes] {
                    if (m_busy)
                        m_progressText->setText(
                            QStringLiteral("%1 files inserted (%2 bytes)").arg(files).arg(bytes));
                },
                Qt::QueuedConnection);
        };
        // The signal is sent from within the job, so a slot connected directly would run there as
        // well. With Qt's automatic connection, receivers that live on the window's thread get it
        // queued and may see it after the file has been started.
        control.beforeFile = [this](const QString &path) {
            emit fileStarting(path);
        };
        Import::FilesSummary summary;
        QString error;
        QString errorClass;
        try {
            openForStop(connection);
            summary = Import::importFiles(connection, options, control);
        } catch (const ExportStopped &) {
            summary.stopped = true;
        } catch (const AppError &e) {
            error = e.message();
            errorClass = e.className();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
            errorClass = QStringLiteral("Exception");
        }
        // A statement Stop interrupted is no error to report.
        if (!summary.error.isEmpty() && (m_stop.load() || m_worker->cancelled()))
            summary.stopped = true;
        QMetaObject::invokeMethod(
            this,
            [this, summary, error, errorClass] { filesDone(summary, error, errorClass); },
            Qt::QueuedConnection);
    });
}

// Files that vanished are named first, whatever the outcome. The stop is tested before the errors,
// because an interrupted statement leaves its text in summary.error. Files inserted before a stop
// or a failure are counted in the message, unlike a direct import, which reports nothing inserted
// after a stop.
void TImpWzd::filesDone(const Import::FilesSummary &summary,
                        const QString &error,
                        const QString &errorClass)
{
    setBusy(false);
    const QString count
        = QStringLiteral("%1 files inserted (%2 bytes).").arg(summary.inserted).arg(summary.bytes);
    for (const QString &file : summary.vanished)
        m_interaction.message(QStringLiteral("Stop"),
                              QStringLiteral("Error!") + QLatin1Char('\n') + file,
                              Interaction::Icon::Error);
    if (summary.stopped) {
        // The files inserted stay; the wizard stays for another run.
        m_progressText->setText(QStringLiteral("Stopped: ") + count);
        m_progressText->show();
        finishWork(false);
        return;
    }
    if (!error.isEmpty()) {
        reportError(error, errorClass);
        reject();
        finishWork(false);
        return;
    }
    if (!summary.error.isEmpty()) {
        reportError(summary.error + QStringLiteral("\nFile: ")
                        + QDir::toNativeSeparators(summary.failedFile)
                        + QStringLiteral("\nThe import stopped at this file; %1 files were "
                                         "inserted before it.")
                              .arg(summary.inserted),
                    summary.errorClass);
        reject();
        finishWork(false);
        return;
    }
    QString text = QStringLiteral("Sucess") + QLatin1Char('\n') + count;
    // Folders that do not exist are only named in the result; the import still counts as done.
    if (!summary.missingFolders.isEmpty())
        text += QStringLiteral("\nNo such folder: ")
                + summary.missingFolders.join(QStringLiteral(", "));
    // The wizard closes first, then the result.
    accept();
    m_interaction.information(text, QStringLiteral("Complite"));
    finishWork(true);
}
