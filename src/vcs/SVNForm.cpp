/*
 * Runs a checkout from a dialog and hands a chosen file of the resulting folder to a callback.
 * Button1Click() builds the command and starts m_process, whose output signal fills the text box
 * and whose finished signal leads to loaded(). That method refreshes the address lists and the
 * file list and enables Open. OpenButtonClick() then closes the dialog and passes the selected
 * path on. The process runs asynchronously, so the handlers ask loading() before they start a
 * second checkout or close the window.
 */
#include "vcs/SVNForm.h"
#include "commands/DataKeeper.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "vcs/VcsProcess.h"
#include "vcs/VersionControl.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString placeholderRepository()
{
    return QStringLiteral("file://") + QDir::homePath() + QStringLiteral("/repository");
}

// The slash at the end matches the form SpeedButton1Click() gives to a chosen folder, so the same
// folder is not listed in two spellings.
QString defaultFolder()
{
    QString folder = QDir::tempPath();
    if (!folder.endsWith('/'))
        folder += '/';
    return folder;
}

QComboBox *editableCombo(const QString &name, const QString &text, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    // Pressing Enter must not add whatever was typed to the list. Entries are added by
    // rememberText(), which first removes a password.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItem(text);
    box->setCurrentText(text);
    box->setMinimumContentsLength(40);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return box;
}
} // namespace

TSVNForm::TSVNForm(Cfg &cfg, UserStore &store, Interaction &interaction, QWidget *parent)
    : QDialog(parent)
    , m_cfg(cfg)
    , m_interaction(interaction)
    , m_process(new VcsProcess(this))
{
    setObjectName(QStringLiteral("SVNForm"));
    setWindowTitle(QStringLiteral("Open from version control "));
    setModal(true);
    setSizeGripEnabled(false);

    auto *first = new QGroupBox(QStringLiteral(" First step. Load from repository "), this);
    m_repoUrl = editableCombo(QStringLiteral("RepoUrl"), placeholderRepository(), first);
    m_path = editableCombo(QStringLiteral("PathLocation"), defaultFolder(), first);
    m_browse = new QPushButton(QStringLiteral("..."), first);
    m_browse->setObjectName(QStringLiteral("SpeedButton1"));
    // Browse, Load and Cancel give up the automatic default role that push buttons have in a
    // dialog, which leaves Open as the button that Enter can trigger.
    m_browse->setAutoDefault(false);
    m_load = new QPushButton(QStringLiteral("Load"), first);
    m_load->setObjectName(QStringLiteral("Button1"));
    m_load->setAutoDefault(false);
    m_output = new QPlainTextEdit(first);
    // Unnamed: the client's output is not kept between runs.
    m_output->setReadOnly(true);
    m_output->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_output->setFixedHeight(m_output->fontMetrics().lineSpacing() * 6 + 8);
    auto *firstGrid = new QGridLayout(first);
    firstGrid->addWidget(new QLabel(QStringLiteral("URL : "), first), 0, 0);
    firstGrid->addWidget(m_repoUrl, 0, 1, 1, 2);
    firstGrid->addWidget(new QLabel(QStringLiteral("Path : "), first), 1, 0);
    firstGrid->addWidget(m_path, 1, 1);
    firstGrid->addWidget(m_browse, 1, 2);
    firstGrid->addWidget(m_load, 2, 2);
    firstGrid->addWidget(m_output, 3, 0, 1, 3);
    firstGrid->setColumnStretch(1, 1);

    auto *second = new QGroupBox(QStringLiteral(" Second step. Open file "), this);
    m_files = new QListWidget(second);
    m_files->setObjectName(QStringLiteral("FileLst"));
    auto *secondLayout = new QVBoxLayout(second);
    secondLayout->addWidget(m_files);

    m_open = new QPushButton(QStringLiteral("Open"), this);
    m_open->setObjectName(QStringLiteral("OpenButton"));
    // Open stays disabled until the first load has ended, since there is no file list before that.
    m_open->setEnabled(false);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("Button2"));
    m_cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_open);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(first);
    layout->addWidget(second, 1);
    layout->addLayout(buttons);
    resize(620, 520);

    connect(m_load, &QPushButton::clicked, this, &TSVNForm::Button1Click);
    connect(m_browse, &QPushButton::clicked, this, &TSVNForm::SpeedButton1Click);
    connect(m_open, &QPushButton::clicked, this, &TSVNForm::OpenButtonClick);
    connect(m_files, &QListWidget::itemDoubleClicked, this, &TSVNForm::OpenButtonClick);
    connect(m_cancel, &QPushButton::clicked, this, &TSVNForm::reject);
    // The cursor goes to the end before inserting, because a click into the box may have moved it
    // and the text would land in the middle. The second move keeps the newest output in view. The
    // flag for error output is ignored, so both streams look alike here.
    connect(m_process, &VcsProcess::output, this, [this](const QString &text, bool) {
        m_output->moveCursor(QTextCursor::End);
        m_output->insertPlainText(text);
        m_output->moveCursor(QTextCursor::End);
    });
    connect(m_process, &VcsProcess::finished, this, [this](const VcsProcess::Outcome &outcome) {
        loaded(outcome.ok(),
               outcome.ok() ? QString() : VcsProcess::failureText(m_process->command(), outcome));
    });

    // The keeper is created and loaded after the widgets exist and have their object names and
    // first entries. Saved texts and items can then replace the defaults set above.
    m_keeper = new TDataKeeper(this, store);
    m_keeper->setRegPath(QStringLiteral("OpenFormVersionControl"));
    m_keeper->setMask(TSaveMask{SmText, SmItems});
    // Unreadable saved addresses must not keep the dialog from opening, so the failure is only
    // logged and the dialog goes on.
    try {
        m_keeper->load();
    } catch (const AppError &e) {
        qWarning("Cannot load the saved addresses: %s", qPrintable(e.message()));
    }
    // The file list is rebuilt by each Load.
    m_files->clear();
}

TSVNForm::~TSVNForm() = default;

bool TSVNForm::loading() const
{
    return m_process->running();
}

bool TSVNForm::waitForLoad(int timeoutMs)
{
    return m_process->waitForEnd(timeoutMs);
}

// Both choosing the system and building the checkout command may throw AppError. They run before
// any widget is changed, so after an error the dialog is just as it was.
void TSVNForm::Button1Click()
{
    if (loading())
        return;
    const QString url = m_repoUrl->currentText().trimmed();
    const QString folder = m_path->currentText().trimmed();
    VcsCommand command;
    try {
        const auto vc = makeVersionControl(m_cfg.GetInt(VcsSettings::kSystem, 0), folder, m_cfg);
        command = vc->Checkout(url, folder);
    } catch (const AppError &e) {
        m_interaction.error(e.message());
        return;
    }
    m_output->setPlainText(QStringLiteral("> ") + command.displayText() + '\n');
    // The button is disabled before start(), because start() can emit finished before it returns,
    // for example when the working folder does not exist. loaded() has then already enabled the
    // button again, and disabling it afterwards would leave it off.
    m_load->setEnabled(false);
    m_process->start(command);
}

// Runs after success and failure alike. A checkout that failed or was stopped halfway may have
// left files behind, so the folder is listed and Open enabled in either case. The error is
// reported last, when the window is already up to date.
void TSVNForm::loaded(bool ok, const QString &failure)
{
    m_load->setEnabled(true);
    const QString folder = m_path->currentText().trimmed();
    if (m_loadedFolder)
        m_loadedFolder(folder);
    rememberText(m_repoUrl);
    rememberText(m_path);
    m_files->clear();
    // Paths are shown with the platform's separators; OpenButtonClick() converts them back before
    // use.
    for (const QString &file : vcsFolderFiles(folder))
        m_files->addItem(QDir::toNativeSeparators(file));
    if (m_files->count() > 0)
        m_files->setCurrentRow(0);
    m_open->setEnabled(true);
    if (!ok)
        m_interaction.error(failure);
}

// The shown text is replaced as well as the list entry, so after a load the address box no longer
// holds the password, and another Load uses the address as it now stands. Text already in the list
// is not added twice, and empty text is not added at all.
void TSVNForm::rememberText(QComboBox *box)
{
    // A password in a repository address is used for the checkout only, never kept.
    const QString text = withoutPassword(box->currentText().trimmed());
    if (!text.isEmpty() && box->findText(text) < 0)
        box->addItem(text);
    box->setCurrentText(text);
}

// A cancelled or empty choice leaves the path alone. Otherwise the folder is stored with forward
// slashes and one at the end: on Windows, "C:\work" becomes "C:/work/".
void TSVNForm::SpeedButton1Click()
{
    const auto chosen
        = m_interaction.folder(QStringLiteral("Select folder"), m_path->currentText().trimmed());
    if (!chosen || chosen->isEmpty())
        return;
    QString folder = QDir::fromNativeSeparators(*chosen);
    if (!folder.endsWith('/'))
        folder += '/';
    m_path->setCurrentText(folder);
}

void TSVNForm::OpenButtonClick()
{
    QListWidgetItem *item = m_files->currentItem();
    // The path is copied out of the list before the dialog closes. With no current item it is
    // empty, and the dialog closes without opening anything.
    const QString file = item ? QDir::fromNativeSeparators(item->text()) : QString();
    accept();
    // The file may have been removed since the folder was listed, and the callback is optional, so
    // both are checked before the call.
    if (!file.isEmpty() && QFileInfo(file).isFile() && m_openFile)
        m_openFile(file);
}

// Escape and the window's close button arrive here too, because QDialog routes them through
// reject(). They follow the same rule as Cancel.
void TSVNForm::reject()
{
    // While a checkout runs, Cancel stops it; the window stays to show the outcome.
    if (loading()) {
        m_process->stop();
        return;
    }
    QDialog::reject();
}
