// The SQL editor's script file: open, reload, save, save as, the reload question on an outside
// change, the recent-files list, printing and sending by mail.
#include "sql/EditorHost.h"
#include "sql/Notify.h"
#include "sql/RecentFiles.h"
#include "sql/SqlForm.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "support/PlatformServices.h"
#include <QDir>

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <Qsci/qsciprinter.h>
#include <Qsci/qsciscintilla.h>

namespace {
const QString kLoadFilter = QStringLiteral(
    "All types (*.sql *.snp *.txt);;SQL Script (*.sql);;SNAPSHOT (*.snp);;Text (*.txt);;"
    "All files (*)");
const QString kSaveFilter
    = QStringLiteral("SQL Script (*.sql);;Text file (*.txt);;List (*.lst);;"
                     "All supported (*.txt *.lst *.sql *.ora);;All files (*);;Ora files (*.ora)");

// What the desktop's refusal to open a link is reported as: no program is associated with it.
constexpr int kNoAssociation = 31;

// Prints the editor's text with a title line at the top of each page.
class TitledPrinter : public QsciPrinter
{
public:
    // The title serves twice: as the document name of the print job and as the heading on the
    // page.
    explicit TitledPrinter(const QString &title)
        : m_title(title)
    {
        setDocName(title);
    }
    // QScintilla calls this for each page, also with drawing false for pages it only lays out. The
    // area must shrink in both cases, or the page breaks would differ between the two.
    void formatPage(QPainter &painter, bool drawing, QRect &area, int pageNumber) override
    {
        Q_UNUSED(pageNumber);
        const int height = painter.fontMetrics().height();
        // drawText takes the baseline, not the top, of the text; without the ascent the title
        // would stand above the area.
        if (drawing)
            painter.drawText(area.left(), area.top() + painter.fontMetrics().ascent(), m_title);
        // Two line heights go to the heading, the title and a blank line: with a height of 15, an
        // area starting at 0 starts at 30 afterwards.
        area.setTop(area.top() + height * 2);
    }

private:
    QString m_title;
};

// A single "&" in a menu marks the next letter as a shortcut and is not shown, so "a&b.sql" is
// passed as "a&&b.sql".
QString menuText(const QString &text)
{
    return QString(text).replace('&', QStringLiteral("&&"));
}
} // namespace

// The toolbar, the recent-files menu and the notifier must exist before this call; it configures
// them and does not create them.
void TSQLForm::buildFileCommands()
{
    QStyle *s = style();
    QAction *newSql = addCommand(QStringLiteral("NewSQL"), QStringLiteral("New script"));
    newSql->setIcon(s->standardIcon(QStyle::SP_FileIcon));
    connect(newSql, &QAction::triggered, this, &TSQLForm::NewFileInit);
    QAction *load = addCommand(
        QStringLiteral("Load"), QStringLiteral("Load"), QStringLiteral("Load from file"));
    load->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
    // The action keeps this one menu object; the recent-files methods refill it in place, so the
    // action needs no update when the list changes.
    load->setMenu(m_lastFiles);
    connect(load, &QAction::triggered, this, &TSQLForm::Load);
    QAction *reload = addCommand(
        QStringLiteral("ReloadFile"), QStringLiteral("ReloadFile"), QStringLiteral("Reload file"));
    reload->setIcon(s->standardIcon(QStyle::SP_BrowserReload));
    connect(reload, &QAction::triggered, this, &TSQLForm::ReloadFile);
    QAction *mail = addCommand(QStringLiteral("SendMail"), QStringLiteral("Send by mail"));
    mail->setIcon(s->standardIcon(QStyle::SP_DirLinkIcon));
    connect(mail, &QAction::triggered, this, &TSQLForm::SendMail);
    QAction *save
        = addCommand(QStringLiteral("Save"), QStringLiteral("Save"), QStringLiteral("Save script"));
    save->setIcon(s->standardIcon(QStyle::SP_DialogSaveButton));
    connect(save, &QAction::triggered, this, &TSQLForm::Save);
    QAction *saveAs
        = addCommand(QStringLiteral("SaveAs"), QStringLiteral("SaveAs"), QStringLiteral("Save as"));
    connect(saveAs, &QAction::triggered, this, &TSQLForm::SaveAs);
    QAction *print = addCommand(QStringLiteral("PrintSQL"), QStringLiteral("Print "));
    connect(print, &QAction::triggered, this, &TSQLForm::PrintSQL);

    m_lastFiles->setObjectName(QStringLiteral("LastFiles"));
    for (QAction *a : {newSql, load, reload, mail, save, saveAs, print})
        m_toolbar->addAction(a);
    // The toolbar has a button for the action only once the action is added, so this follows the
    // loop. With MenuButtonPopup a click on the button runs Load and its arrow opens the recent
    // files.
    if (auto *button = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(load)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    m_toolbar->addSeparator();

    m_notify->setObjectName(QStringLiteral("PNotify"));
    // Only settings that hold for any script are made here; the folder and the switching on are
    // left to NotifyUpdate, once there is a file.
    m_notify->setFilter(TChangeFilters(fnFileName | fnSize));
    m_notify->setMonitorSubtree(false);
    m_notify->setDelayTime(0);
    connect(m_notify, &TNotify::OnChange, this, &TSQLForm::fileChanged);
    // Brings Reload into its starting state: disabled as long as there is no file name.
    updateFileCommands();
}

void TSQLForm::updateFileCommands()
{
    if (QAction *reload = command(QStringLiteral("ReloadFile")))
        reload->setEnabled(!m_fileName.isEmpty());
}

// The recent-files list comes from the host, so the menu is filled as soon as the host is set.
void TSQLForm::setFileHost(FileHost host)
{
    m_fileHost = std::move(host);
    LoadLastFiles();
}

// Fills the menu with what load() returns, without checking that the files exist, and then lets
// the host renew its own menu. Without a recent-files store the menu stays empty.
void TSQLForm::LoadLastFiles()
{
    m_lastFiles->clear();
    if (!m_fileHost.recent)
        return;
    const QStringList read = m_fileHost.recent->load();
    for (const QString &path : read) {
        QAction *item = m_lastFiles->addAction(QStringLiteral("Open ") + menuText(path));
        item->setStatusTip(QStringLiteral("Load file ") + path + QStringLiteral(" to SQL Editor"));
        connect(item, &QAction::triggered, this, [this, path] { LoadFile(path); });
    }
    ReloadMenu();
}

// Refills the menu from places() and leaves out empty entries and paths that are no longer files.
// It does not call ReloadMenu; a caller that needs the host's menu renewed does that itself.
void TSQLForm::rebuildLastFiles()
{
    m_lastFiles->clear();
    if (!m_fileHost.recent)
        return;
    for (const QString &path : m_fileHost.recent->places()) {
        if (path.isEmpty() || !QFileInfo(path).isFile())
            continue;
        QAction *item = m_lastFiles->addAction(QStringLiteral("Open ") + menuText(path));
        item->setStatusTip(QStringLiteral("Load file ") + path + QStringLiteral(" to SQL Editor"));
        connect(item, &QAction::triggered, this, [this, path] { LoadFile(path); });
    }
}

void TSQLForm::AddtoLastFiles(const QString &lastfile)
{
    if (!m_fileHost.recent)
        return;
    // The menu is rebuilt even when adding fails, so that it matches what the store holds; the
    // exception still reaches the caller.
    try {
        m_fileHost.recent->add(lastfile);
    } catch (...) {
        rebuildLastFiles();
        throw;
    }
    rebuildLastFiles();
}

void TSQLForm::ReloadMenu()
{
    if (m_fileHost.reloadMenu)
        m_fileHost.reloadMenu();
}

// A path that no longer exists leaves the editor's text and file name as they are; the caption is
// renewed either way.
void TSQLForm::LoadFile(const QString &path)
{
    if (QFileInfo::exists(path))
        LoadFileTOSQLEditor(path);
    UpdateSQLEditorCaption();
}

void TSQLForm::LoadFileTOSQLEditor(const QString &filename)
{
    if (filename.isEmpty() || !QFileInfo::exists(filename))
        return;
    // Made absolute once, so that the file name, the disk stamp, the watched folder and the
    // recent-files entry all refer to the same path.
    const QString path = QFileInfo(filename).absoluteFilePath();
    m_host.SetStatus(QStringLiteral(" Last file : ") + path);
    // Read before the editor is touched: an exception here leaves the old text and file name in
    // place.
    const ScriptText script = ScriptFile::read(path);
    m_editor->setText(script.text);
    // Setting the text counts as an edit, so the flag is cleared after it.
    m_editor->setModified(false);
    // Kept for writeScript, which saves in this format and asks first when it is lossy.
    m_format = script.format;
    m_fileName = path;
    // fileChanged compares the file with this stamp to tell a real change from other activity in
    // the folder.
    m_diskStamp = FileStamp::of(path);
    updateFileCommands();
    NotifyUpdate(path);
    AddtoLastFiles(path);
    ReloadMenu();
}

// The watch is on the folder, not the file: for "/work/a.sql" it is "/work". Setting it also
// switches the notifier on.
void TSQLForm::NotifyUpdate(const QString &filename)
{
    m_notify->setFolder(QFileInfo(filename).absolutePath());
    m_notify->setActive(true);
}

// Resumes the watch after a pause; a script without a file has nothing to watch, so the notifier
// stays off.
void TSQLForm::notifyOn()
{
    if (!m_fileName.isEmpty())
        NotifyUpdate(m_fileName);
}

void TSQLForm::NewFileInit()
{
    m_editor->clear();
    m_editor->setModified(false);
    m_fileName.clear();
    // The format of the file edited before, with its lossy mark, must not pass to the new script.
    m_format = ScriptFile::newFileFormat();
    // The old folder is of no more interest. The disk stamp can stay, because fileChanged looks at
    // the empty file name first.
    m_notify->setActive(false);
    updateFileCommands();
    UpdateSQLEditorCaption();
}

void TSQLForm::Load()
{
    const auto file
        = m_host.interaction().openFileName(QStringLiteral("Load"), QString(), kLoadFilter);
    // No choice, or an empty one, keeps the present script.
    if (file && !file->isEmpty())
        LoadFileTOSQLEditor(*file);
    UpdateSQLEditorCaption();
}

void TSQLForm::ReloadFile()
{
    if (m_fileName.isEmpty() || !QFileInfo::exists(m_fileName))
        return;
    const ScriptText script = ScriptFile::read(m_fileName);
    int line = 0;
    int index = 0;
    m_editor->getCursorPosition(&line, &index);
    // The text is replaced as one undo step, so a single Undo brings the old text back. setText
    // would clear the undo history.
    m_editor->beginUndoAction();
    m_editor->selectAll();
    m_editor->replaceSelectedText(script.text);
    m_editor->endUndoAction();
    m_editor->setCursorPosition(qMin(line, qMax(0, m_editor->lines() - 1)), 0);
    m_editor->setModified(false);
    m_format = script.format;
    m_diskStamp = FileStamp::of(m_fileName);
    m_host.SetStatus(QStringLiteral(" Last file : ") + m_fileName);
}

// Returns false only when the user declines the lossy save; a failed write leaves as an exception.
// In both cases the stamp, the modified flag and the recovery copy are untouched, as they change
// only after the write.
bool TSQLForm::writeScript(const QString &path)
{
    if (m_format.lossy
        && !m_host.interaction().confirm(
            QStringLiteral("Warning"),
            QStringLiteral("\"%1\" holds bytes that are not valid text in its encoding; they "
                           "are shown as \uFFFD. Saving writes that character in their place, "
                           "and the original bytes are lost. Save anyway?")
                .arg(QFileInfo(path).fileName()),
            true))
        return false;
    ScriptFile::write(path, m_editor->text(), m_format);
    // Taken after the write, so that fileChanged does not report the editor's own save as an
    // outside change.
    m_diskStamp = FileStamp::of(path);
    m_editor->setModified(false);
    removeRecovery();
    return true;
}

void TSQLForm::Save()
{
    // The watch is off during the write and is resumed on success, refusal and failure alike.
    m_notify->setActive(false);
    try {
        // The result is not needed here: after a refusal the text still counts as modified, which
        // SendMail relies on.
        if (!m_fileName.isEmpty())
            writeScript(m_fileName);
        else
            SaveAs();
    } catch (...) {
        try {
            notifyOn();
        } catch (const AppError &) {
            // The failed write is the error the user hears of.
        }
        UpdateSQLEditorCaption();
        throw;
    }
    notifyOn();
    UpdateSQLEditorCaption();
}

void TSQLForm::SaveAs()
{
    // A new script starts in the folder used last, at first the data folder's scripts folder.
    QString start = m_fileName;
    // The dialog starts at the current file, else in the folder saved last if it still exists,
    // else in the scripts folder, which is created when needed.
    if (start.isEmpty()) {
        start = m_host.cfg().GetString(QStringLiteral("LastScriptFolder"), QString());
        if (start.isEmpty() || !QFileInfo(start).isDir()) {
            start = m_host.scriptsFolder();
            if (!start.isEmpty())
                QDir().mkpath(start);
        }
    }
    const auto file
        = m_host.interaction().saveFileName(QStringLiteral("Save as"), start, kSaveFilter);
    if (file && !file->isEmpty()) {
        QString name = QFileInfo(*file).absoluteFilePath();
        // A name typed without an extension gets one: "report" becomes "report.sql", while
        // "report.txt" stays.
        if (QFileInfo(name).suffix().isEmpty())
            name += QStringLiteral(".sql");
        // The editor's own write is not an outside change.
        m_notify->setActive(false);
        try {
            // After a refusal m_fileName still names the old file, so notifyOn resumes the watch
            // on that one.
            if (!writeScript(name)) {
                notifyOn();
                UpdateSQLEditorCaption();
                return;
            }
        } catch (...) {
            try {
                notifyOn();
            } catch (const AppError &) {
            }
            UpdateSQLEditorCaption();
            throw;
        }
        // The script takes its new name only after the write has succeeded; a failed save leaves
        // it tied to its old file.
        m_fileName = name;
        updateFileCommands();
        NotifyUpdate(name);
        AddtoLastFiles(name);
        m_host.cfg().SetString(QStringLiteral("LastScriptFolder"), QFileInfo(name).absolutePath());
    }
    UpdateSQLEditorCaption();
}

void TSQLForm::fileChanged()
{
    // The notice is about the folder: only a change of this script's own contents asks.
    if (m_fileName.isEmpty() || !m_diskStamp.changedTo(FileStamp::of(m_fileName)))
        return;
    // Switched off while the question is open, so that further notices do not bring up a second
    // one.
    m_notify->setActive(false);
    try {
        const bool edited = m_editor->isModified();
        QString question = QStringLiteral("File is changed! Reload?");
        if (edited)
            question += QStringLiteral("\n\nThe editor holds changes that are not saved; "
                                       "reloading replaces them (Undo brings them back).");
        // Seen once: asked again only when the file changes once more.
        m_diskStamp = FileStamp::of(m_fileName);
        if (m_host.interaction().confirm(QStringLiteral("Confirm"), question, edited))
            ReloadFile();
    } catch (...) {
        try {
            notifyOn();
        } catch (const AppError &) {
        }
        throw;
    }
    // Resumed whatever the answer was, so that later changes are noticed too.
    notifyOn();
    UpdateSQLEditorCaption();
}

void TSQLForm::SendMail()
{
    Save();
    // Still modified means that the save was cancelled or declined, and then nothing is sent.
    if (m_editor->isModified())
        return;
    // The line ends are made uniform for the mail: "a\r\nb\r\n" splits into "a\r", "b\r" and an
    // empty last piece, which is dropped; with the "\r" cut off, the lines are joined again as
    // "a\r\nb".
    QStringList lines = m_editor->text().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    // Every character that could end or change the link is percent-encoded, so that any
    // script, and any recipient, arrives as it is.
    const QString recipient = m_host.cfg().GetString(QStringLiteral("MailTo"), QString());
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // The path is given as plain text and QUrl encodes it where needed, whereas the query below is
    // already encoded and is therefore set in strict mode.
    url.setPath(recipient);
    url.setQuery(
        QStringLiteral("Subject=") + QUrl::toPercentEncoding(QStringLiteral("SQL Script"))
            + QStringLiteral("&Body=")
            + QString::fromLatin1(QUrl::toPercentEncoding(lines.join(QStringLiteral("\r\n")))),
        QUrl::StrictMode);
    if (m_host.platform().openUrl(url))
        return;
    const QString text = QStringLiteral("Send message failed ! Code : %1").arg(kNoAssociation);
    // The file host's own error display is used when there is one, otherwise the general one.
    if (m_fileHost.showError)
        m_fileHost.showError(text, QStringLiteral("Exception"));
    else
        m_host.interaction().error(text);
}

void TSQLForm::PrintSQL()
{
    TitledPrinter printer(QStringLiteral("SQL Editor"));
    // The printer is passed to the dialog before anything is printed; a false result ends the
    // command with nothing printed.
    if (!m_host.interaction().print(printer, this))
        return;
    printer.printRange(m_editor);
}
