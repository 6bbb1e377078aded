// The main window's part in SQL editing: editor pages, the shared lexer, the history window and
// the BLOB viewer, and what editors ask of the main window.
#include "connections/ConnectData.h"
#include "connections/ProfileStore.h"
#include "connections/WzdCon.h"
#include "frame/MainForm.h"
#include "frame/WinForm.h"
#include "sql/BlobForm.h"
#include "sql/HistoryForm.h"
#include "sql/RecentFiles.h"
#include "sql/SqlForm.h"
#include "support/Cfg.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "tables/TblForm.h"
#include "tree/ConnectionCenter.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QTableView>

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

// Creates SQL editor pages, fills them with text, a file or a profile, and brings them back in a
// later run. An editor is built by makeEditor and becomes a tab of PageBin through dockEditor; the
// ways of opening one differ mainly in what they load around these two steps. buildEditorCommands
// creates the profile store and the lexer, so it has to run before createConnectionWindows and
// before editors are made. The session travels as JSON in the configuration, while recovered text
// comes from copies on disk. Edit menu commands take another path and go to whichever control has
// the focus.
QsciLexer *TMainForm::sqlLexer() const
{
    return m_lexer;
}

// GetColors writes its results into the four arguments, so the struct is filled in place and
// returned as one value.
EditorHost::Colors TMainForm::colors()
{
    Colors c;
    GetColors(c.needcolorize, c.first, c.last, c.selected);
    return c;
}

// Entries that arrive before createEditorWindows has built the history form are dropped.
void TMainForm::AddToHistory(const QString &cmd,
                             const QDateTime &dt,
                             qint64 len,
                             const QString &err)
{
    if (m_historyForm)
        m_historyForm->AddToHistory(cmd, dt, len, err);
}

// The state is read before it is switched, so one command serves both directions, and the tool bar
// margins follow the state being entered.
void TMainForm::toggleFullScreen()
{
    if (isFullScreen()) {
        showNormal();
        CoolBar1->setContentsMargins(2, 2, 0, 0);
    } else {
        showFullScreen();
        CoolBar1->setContentsMargins(5, 5, 0, 0);
    }
}

void TMainForm::buildEditorCommands()
{
    m_profiles = std::make_unique<ProfileStore>(
        *m_services.store, *m_services.secrets, cfg(), m_services.clock);
    // The main window is the parent and destroys the lexer; whoever gets the pointer from sqlLexer
    // must not delete it.
    m_lexer = new QsciLexerSQL(this);
    m_lexer->setObjectName(QStringLiteral("SQLLexer"));

    auto *newSql = new QAction(QStringLiteral("New sql script"), this);
    newSql->setObjectName(QStringLiteral("NewSQL"));
    newSql->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    newSql->setIcon(style()->standardIcon(QStyle::SP_FileIcon));
    addAction(newSql);
    connect(newSql, &QAction::triggered, this, [this] { NewSQL(); });

    auto *wizard = new QAction(QStringLiteral("Connection wizard"), this);
    wizard->setObjectName(QStringLiteral("ConnectionWizard"));
    addAction(wizard);
    connect(wizard, &QAction::triggered, this, [this] {
        // The wizard is made separately in createConnectionWindows; until then the command does
        // nothing.
        if (!m_wizard)
            return;
        // A profile the wizard stores is listed at once by the connection center, which
        // passes the change on to every editor's list (TFormCCenter::showProfile).
        interaction().execDialog(*m_wizard);
    });

    auto *history = new QAction(QStringLiteral("History"), this);
    history->setObjectName(QStringLiteral("HistoryShow"));
    history->setStatusTip(QStringLiteral("Show or hide history "));
    addAction(history);
    connect(history, &QAction::triggered, this, [this] {
        if (!m_historyForm)
            return;
        // Three cases follow: a form that is not yet a page of Pane is docked, a hidden tab is
        // shown and selected, and a visible tab is hidden. Hiding a tab keeps its page, so indexOf
        // still finds it the next time.
        const int at = Pane->indexOf(m_historyForm);
        if (at < 0) {
            Docking(m_historyForm, Pane);
            Pane->setCurrentWidget(m_historyForm);
            return;
        }
        const bool show = !Pane->isTabVisible(at);
        Pane->setTabVisible(at, show);
        if (show)
            Pane->setCurrentIndex(at);
    });

    auto *closePage = new QAction(QStringLiteral("close"), this);
    closePage->setObjectName(QStringLiteral("ClosePage"));
    addAction(closePage);
    connect(closePage, &QAction::triggered, this, &TMainForm::closeActivePage);
    PageBin->tabBar()->installEventFilter(this);
    PageBin->tabBar()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PageBin->tabBar(),
            &QWidget::customContextMenuRequested,
            this,
            [this, closePage](const QPoint &at) {
                // closeActivePage works on the current page, so the tab under the pointer has to
                // come to the front before the menu opens. A click beside the tabs gives -1 and
                // leaves the current page as the target.
                const int tab = PageBin->tabBar()->tabAt(at);
                if (tab >= 0)
                    PageBin->setCurrentIndex(tab);
                QMenu menu(this);
                menu.addAction(closePage);
                menu.exec(PageBin->tabBar()->mapToGlobal(at));
            });

    // Inserting before the first entry makes this one the first; in an empty menu value(0) is null
    // and Qt appends. This must precede buildFileCommands, which counts on finding the entry at
    // index 0.
    if (QMenu *file = menuBar()->findChild<QMenu *>(QStringLiteral("mnuFile")))
        file->insertAction(file->actions().value(0), newSql);
    buildFileCommands();
    buildNewDatabaseCommand();
    if (QMenu *view = menuBar()->findChild<QMenu *>(QStringLiteral("mnuView")))
        view->addAction(history);
}

// Both windows are constructed with the dereferenced m_profiles, so the store must already exist.
void TMainForm::createConnectionWindows()
{
    m_wizard = new TWzdCon(*m_profiles, cfg(), interaction(), DATADIR, this);
    m_wizard->hide();
    m_connectData = new TConnectData(*m_profiles, cfg(), interaction(), platform(), DATADIR, this);
    m_connectData->hide();
}

void TMainForm::createEditorWindows()
{
    m_blobViewer = new TBlobFrm(interaction(), platform(), this);
    m_blobViewer->hide();
    THistoryForm::Hooks hooks;
    hooks.openSql = [this](const QString &sql) {
        GenerateSQL(sql);
    };
    // A hook instead of fixed values lets the history form ask again after the colors have
    // changed. It is given three of the four fields; needcolorize stays behind.
    hooks.colors = [this] {
        const Colors c = colors();
        return THistoryForm::Colors{c.first, c.last, c.selected};
    };
    m_historyForm = new THistoryForm(
        *m_services.store, interaction(), platform(), hooks, m_services.clock, this);
    m_historyForm->hide();
}

// Makes a prepared editor the current page of PageBin. The caption signal is connected before
// UpdateSQLEditorCaption is called, so a caption sent by that call already reaches the tab. The
// same editor should pass through here once, since each call adds another connection.
TSQLForm *TMainForm::dockEditor(TSQLForm *editor)
{
    connect(editor, &TSQLForm::captionChanged, this, [this, editor](const QString &caption) {
        // Looked up at each signal instead of being captured, because indexes shift when other
        // tabs close. An editor that is no longer a page gives -1, and no tab is renamed.
        const int at = PageBin->indexOf(editor);
        if (at >= 0)
            PageBin->setTabText(at, caption);
        UpdateMainCaption();
        WindowListUpdate();
    });
    Docking(editor, PageBin);
    const int at = PageBin->indexOf(editor);
    PageBin->setTabIcon(at, style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    PageBin->setCurrentIndex(at);
    editor->UpdateSQLEditorCaption();
    trackActions(editor);
    WindowListUpdate();
    UpdateMainCaption();
    return editor;
}

// Returns an editor that is equipped but not yet a tab, so a caller can load it first and discard
// it if that fails. Each caller has to dock it or delete it; otherwise it stays behind as an
// unseen child of PageBin.
TSQLForm *TMainForm::makeEditor()
{
    auto *editor = new TSQLForm(*this, PageBin);
    TSQLForm::FileHost host;
    // A plain pointer is passed, so m_recent has to outlive the editors that use it.
    host.recent = m_recent.get();
    host.reloadMenu = [this] {
        ReloadMenu();
    };
    host.showError = [this](const QString &msg, const QString &classname) {
        ShowErrorMsg(msg, classname);
    };
    editor->setFileHost(std::move(host));
    editor->setRecoveryFolder(recoveryFolder());
    addSqlPlusMenu(*editor);
    attachWriting(*editor);
    giveKeysToCommands(editor);
    return editor;
}

QString TMainForm::recoveryFolder() const
{
    // The parts are joined without a separator, so dataDir must end with one: "d/" gives
    // "d/recovery/", but "d" would give "drecovery/".
    return m_services.paths.dataDir + QStringLiteral("recovery/");
}

QList<TSQLForm *> TMainForm::restoreRecoveredEditors()
{
    // Copies left by a run that ended without closing its editors (a crash, a kill). A copy
    // that cannot be read is kept aside under another name and reported, never deleted.
    const QDir folder(recoveryFolder());
    QStringList damaged;
    QList<TSQLForm *> recovered;
    // QDir::Time puts the newest first and Reversed turns that round, so the oldest copy is docked
    // first and the newest ends up in front.
    for (const QFileInfo &info : folder.entryInfoList(
             {QStringLiteral("*.recovery")}, QDir::Files, QDir::Time | QDir::Reversed)) {
        QFile file(info.absoluteFilePath());
        QJsonParseError error{};
        // A file that cannot be opened gives a null document, just as a parse error does, so one
        // test below covers both. Reading stops at 64 MiB (67108864 bytes); a longer copy is cut
        // off there and normally fails to parse.
        const QJsonDocument doc = file.open(QIODevice::ReadOnly)
                                      ? QJsonDocument::fromJson(file.read(64 * 1024 * 1024), &error)
                                      : QJsonDocument();
        file.close();
        const QJsonObject copy = doc.object();
        // A document that is not an object yields an empty object here and so fails the text test
        // too. An empty string still counts as readable text.
        if (doc.isNull() || !copy.value(QStringLiteral("text")).isString()) {
            // The added ending no longer matches *.recovery, so a renamed copy is not picked up
            // again at the next start.
            const QString aside = info.absoluteFilePath() + QStringLiteral(".damaged");
            QFile::rename(info.absoluteFilePath(), aside);
            damaged << aside;
            continue;
        }
        TSQLForm *editor = makeEditor();
        // makeEditor has set the folder alone; this second call also names the copy that the
        // editor was restored from.
        editor->setRecoveryFolder(recoveryFolder(), info.absoluteFilePath());
        editor->GSQL()->setText(copy.value(QStringLiteral("text")).toString());
        const QString profile = copy.value(QStringLiteral("profile")).toString();
        if (!profile.isEmpty())
            editor->selectProfile(profile);
        const QString name = copy.value(QStringLiteral("file")).toString();
        if (!name.isEmpty())
            editor->setFileName(name);
        // Set after the text is in, so recovered text counts as unsaved even when it belongs to a
        // named file.
        editor->GSQL()->setModified(true);
        editor->setRecovered(true);
        dockEditor(editor);
        recovered << editor;
    }
    // One message after the loop names all damaged copies, instead of a dialog for each.
    if (!damaged.isEmpty())
        interaction().warning(QStringLiteral("These recovery copies could not be read and were "
                                             "kept aside:\n")
                              + damaged.join(QLatin1Char('\n')));
    return recovered;
}

// An editor in front that has no profile does not end the search. The result can still be empty,
// which callers test before selecting a profile.
QString TMainForm::defaultProfile() const
{
    // The profile of the editor in front, else the one open in the connection center.
    if (TSQLForm *editor = currentEditor(); editor && !editor->GetDBName().isEmpty())
        return editor->GetDBName();
    return connectedProfile();
}

// Call this after selectProfile, since the decision rests on the profile the editor reports.
void TMainForm::connectLikeTheTree(TSQLForm &editor)
{
    // A new editor on the profile the connection center has open starts connected.
    const QString profile = editor.GetDBName();
    const QString open = m_center ? m_center->openProfile() : QString();
    // The empty test matters: without an open profile both strings could be empty and would
    // compare as equal. Case is ignored, so "Prod" matches "PROD".
    if (!profile.isEmpty() && profile.compare(open, Qt::CaseInsensitive) == 0)
        editor.connectInBackground();
}

TSQLForm *TMainForm::NewSQL()
{
    // Taken before docking, because the new editor then becomes the current page and would be
    // asked for its own profile instead of the previous one.
    const QString profile = defaultProfile();
    TSQLForm *editor = makeEditor();
    if (!profile.isEmpty())
        editor->selectProfile(profile);
    connectLikeTheTree(*editor);
    dockEditor(editor);
    editor->GSQL()->setFocus();
    return editor;
}

void TMainForm::SQLUpdate(const QString &sql, const QString &profile)
{
    // A profile given by the caller wins over the editor in front and the connection center; an
    // empty one means the default.
    const QString chosen = profile.isEmpty() ? defaultProfile() : profile;
    auto *editor = makeEditor();
    editor->GSQL()->setText(sql);
    if (!chosen.isEmpty())
        editor->selectProfile(chosen);
    connectLikeTheTree(*editor);
    dockEditor(editor);
    editor->GSQL()->setFocus();
}

// Gives null when there is no page or when the page in front is of another kind, such as a table,
// so callers have to test the result.
TSQLForm *TMainForm::currentEditor() const
{
    return qobject_cast<TSQLForm *>(PageBin->currentWidget());
}

void TMainForm::closeActivePage()
{
    QWidget *page = PageBin->currentWidget();
    if (!page)
        return;
    // For a page of another type the cast gives null and the question is skipped. A refusal
    // returns before the tab is touched, so the page stays as it was.
    if (auto *editor = qobject_cast<TSQLForm *>(page); editor && !editor->canClose())
        return;
    if (auto *table = qobject_cast<TTblForm *>(page); table && !table->canClose())
        return;
    PageBin->removeTab(PageBin->currentIndex());
    // removeTab takes the page out without deleting it, so its fate is decided here: pages
    // carrying the dbeOnDemand property are destroyed, others stay hidden for later use.
    // deleteLater waits for the event loop, so code of the page that is still running can finish.
    if (page->property("dbeOnDemand").toBool())
        page->deleteLater();
    else
        page->hide();
    WindowListUpdate();
    UpdateMainCaption();
}

void TMainForm::buildFileCommands()
{
    auto *loadSql = new QAction(QStringLiteral("Open sql script"), this);
    loadSql->setObjectName(QStringLiteral("LoadSQL"));
    loadSql->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    loadSql->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    addAction(loadSql);
    connect(loadSql, &QAction::triggered, this, &TMainForm::LoadSQL);

    auto *recent = new QMenu(QStringLiteral("Recent f&iles"), this);
    recent->setObjectName(QStringLiteral("mnuRecentFiles"));
    // The names count from 1 and the places from 0, so "File1" opens place 0. The whole set is
    // created up front, and ReloadMenu later only fills in texts and shows entries. n is captured
    // by value because the loop is over when an action fires.
    for (int n = 1; n <= RecentFiles::kPlaces; ++n) {
        auto *file = new QAction(QStringLiteral("File%1").arg(n), this);
        file->setObjectName(QStringLiteral("File%1").arg(n));
        file->setVisible(false); // until its place holds a file
        addAction(file);
        recent->addAction(file);
        connect(file, &QAction::triggered, this, [this, n] { openRecent(n - 1); });
    }
    if (QMenu *menu = menuBar()->findChild<QMenu *>(QStringLiteral("mnuFile"))) {
        // After "New sql script", which is the first entry.
        QAction *after = menu->actions().value(1);
        // Both inserts go before the same entry, which gives the order new script, open script,
        // recent files. If nothing followed the first entry, the position is null and Qt appends
        // both in that order.
        menu->insertAction(after, loadSql);
        menu->insertMenu(after, recent);
    }
}

void TMainForm::ReloadMenu()
{
    // Bounded by the number of actions as well as by the list, so a list shorter or longer than
    // kPlaces does no harm.
    for (int place = 0; place < RecentFiles::kPlaces && place < Last10Files.size(); ++place) {
        const QString &path = Last10Files.at(place);
        QAction *file = action(QStringLiteral("File%1").arg(place + 1));
        if (path.isEmpty() || !file)
            continue;
        // A single & in a menu text marks a shortcut letter, so "a&b.sql" is written as "a&&b.sql"
        // to show correctly. The replacement runs on a copy because replace changes its string and
        // the list must keep the real path.
        file->setText(QStringLiteral("Open ") + QString(path).replace('&', QStringLiteral("&&")));
        file->setStatusTip(QStringLiteral("Load file ") + path + QStringLiteral(" to SQL Editor"));
        file->setVisible(true);
    }
}

void TMainForm::openRecent(int place)
{
    // value() gives an empty string for a place past the end of the list, which the next test
    // treats like an unused one. A file that has since disappeared is ignored without a message.
    const QString path = Last10Files.value(place);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    CreateSQLEditorFromFile(path)->UpdateSQLEditorCaption();
}

void TMainForm::LoadSQL()
{
    const auto file = interaction().openFileName(
        QStringLiteral("Open sql script"),
        m_openScriptFolder,
        QStringLiteral("All types (*.sql *.snp *.txt *.ora);;SQL Scripts (*.sql);;Snapshots "
                       "(*.snp);;Text (*.txt);;Ora files (*.ora);;All files (*)"));
    // A missing result and an empty name both count as no choice.
    if (file && !file->isEmpty())
        CreateSQLEditorFromFile(*file);
}

// Loads into the given editor, or into a new one when there is none. A new editor is docked only
// after the load succeeds, so a failure leaves no empty tab behind. Load errors are passed on, and
// callers that want to continue, such as dropEvent, catch AppError themselves.
TSQLForm *TMainForm::CreateSQLEditorFromFile(const QString &filename, TSQLForm *into)
{
    TSQLForm *editor = into ? into : makeEditor();
    try {
        editor->LoadFileTOSQLEditor(filename);
    } catch (...) {
        // Only an editor made here is deleted; one passed in belongs to the caller and survives
        // the failure.
        if (!into)
            delete editor;
        throw;
    }
    if (!into)
        dockEditor(editor);
    // Replaces the caption that docking set: for "/tmp/a.sql" the window title and the tab both
    // read "SQL Editor :: a.sql".
    const QString caption = QStringLiteral("SQL Editor :: ") + QFileInfo(filename).fileName();
    editor->setWindowTitle(caption);
    PageBin->setTabText(PageBin->indexOf(editor), caption);
    UpdateMainCaption();
    WindowListUpdate();
    return editor;
}

void TMainForm::dragEnterEvent(QDragEnterEvent *event)
{
    const auto urls = event->mimeData()->urls();
    for (const QUrl &url : urls) {
        // One local file is enough to accept the drag; dropEvent skips the other entries of a
        // mixed selection.
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
    }
    QMainWindow::dragEnterEvent(event);
}

void TMainForm::dropEvent(QDropEvent *event)
{
    const auto urls = event->mimeData()->urls();
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            continue;
        // One file that cannot be read does not keep the others out.
        try {
            CreateSQLEditorFromFile(url.toLocalFile());
        } catch (const AppError &e) {
            ShowErrorMsg(e.message(), e.className());
        }
    }
    event->acceptProposedAction();
}

void TMainForm::saveSession()
{
    QJsonArray list;
    int active = -1;
    for (int i = 0; i < PageBin->count(); ++i) {
        auto *editor = qobject_cast<TSQLForm *>(PageBin->widget(i));
        if (!editor)
            continue;
        // Discarded text without a file: there is nothing to reopen.
        if (editor->discarded() && !editor->GSQL()->isModified() && editor->fileName().isEmpty())
            continue;
        // The index counts saved entries, not tabs, and is taken before the entry is appended.
        // With a table page, editor A and editor B in front, B is tab 2 but is stored as 1. It
        // stays -1 when the page in front is not an editor or was skipped above.
        if (editor == PageBin->currentWidget())
            active = int(list.size());
        // An entry holds the file name and the profile but no text, so an editor without a file
        // comes back empty.
        QJsonObject entry;
        entry.insert(QStringLiteral("file"), editor->fileName());
        entry.insert(QStringLiteral("profile"), editor->GetDBName());
        list.append(entry);
    }
    QJsonObject session;
    session.insert(QStringLiteral("editors"), list);
    session.insert(QStringLiteral("active"), active);
    cfg().SetString(QStringLiteral("Session"),
                    QString::fromUtf8(QJsonDocument(session).toJson(QJsonDocument::Compact)));
}

void TMainForm::restoreSession()
{
    if (!cfg().GetBool(QStringLiteral("RestoreSession"), true))
        return;
    // A missing or malformed value parses to a null document, whose object is empty, so the list
    // is empty and nothing is opened.
    const QJsonObject session
        = QJsonDocument::fromJson(cfg().GetString(QStringLiteral("Session"), QString()).toUtf8())
              .object();
    const QJsonArray list = session.value(QStringLiteral("editors")).toArray();
    const int active = session.value(QStringLiteral("active")).toInt(-1);
    TSQLForm *front = nullptr;
    // i runs over the saved entries, including those skipped below, so it stays comparable with
    // the stored active index even when files have gone.
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject entry = list.at(i).toObject();
        const QString file = entry.value(QStringLiteral("file")).toString();
        TSQLForm *editor = nullptr;
        if (!file.isEmpty()) {
            if (!QFileInfo(file).isFile())
                continue; // gone since: nothing to reopen
            try {
                editor = CreateSQLEditorFromFile(file);
            } catch (const AppError &e) {
                ShowErrorMsg(e.message(), e.className());
                continue;
            }
        } else {
            editor = makeEditor();
            dockEditor(editor);
        }
        // The profile is selected here without a call to connectLikeTheTree, unlike in NewSQL and
        // SQLUpdate.
        const QString profile = entry.value(QStringLiteral("profile")).toString();
        if (!profile.isEmpty())
            editor->selectProfile(profile);
        if (i == active)
            front = editor;
    }
    // Docking brings each editor to the front in turn, so the remembered one is chosen only after
    // the loop. If its file could not be reopened, the last editor docked stays in front.
    if (front)
        PageBin->setCurrentWidget(front);
}

QString TMainForm::scriptsFolder() const
{
    // Unlike recoveryFolder, this has no slash at the end, so a file name needs a separator before
    // it.
    return m_services.paths.dataDir + QStringLiteral("scripts");
}

// All entries share one dispatcher, which looks for its target when an entry is triggered, so the
// menu needs no knowledge of the page in front.
void TMainForm::buildEditMenu(QMenu *edit)
{
    enum class Op { Undo, Redo, Cut, Copy, Paste, Delete, SelectAll };
    const auto apply = [](Op op) {
        QWidget *focus = QApplication::focusWidget();
        // The focus may lie on an inner part of a control, so the search climbs through the
        // parents and stops at the first known type. A line edit inside a grid therefore gets the
        // command before the grid does. If no known type is found, nothing happens.
        for (QWidget *w = focus; w; w = w->parentWidget()) {
            if (auto *text = qobject_cast<QsciScintilla *>(w)) {
                switch (op) {
                case Op::Undo:
                    text->undo();
                    break;
                case Op::Redo:
                    text->redo();
                    break;
                case Op::Cut:
                    text->cut();
                    break;
                case Op::Copy:
                    text->copy();
                    break;
                case Op::Paste:
                    text->paste();
                    break;
                case Op::Delete:
                    // The selection, or the character after the caret.
                    text->SendScintilla(QsciScintilla::SCI_CLEAR);
                    break;
                case Op::SelectAll:
                    text->selectAll(true);
                    break;
                }
                return;
            }
            if (auto *line = qobject_cast<QLineEdit *>(w)) {
                switch (op) {
                case Op::Undo:
                    line->undo();
                    break;
                case Op::Redo:
                    line->redo();
                    break;
                case Op::Cut:
                    line->cut();
                    break;
                case Op::Copy:
                    line->copy();
                    break;
                case Op::Paste:
                    line->paste();
                    break;
                case Op::Delete:
                    line->del();
                    break;
                case Op::SelectAll:
                    line->selectAll();
                    break;
                }
                return;
            }
            // A grid answers Select All itself and leaves Copy to its own GridCopy action, if it
            // has one. Other commands end here without effect instead of climbing further to an
            // outer control.
            if (auto *grid = qobject_cast<QTableView *>(w)) {
                if (op == Op::SelectAll)
                    grid->selectAll();
                else if (op == Op::Copy)
                    if (QAction *copy = grid->findChild<QAction *>(QStringLiteral("GridCopy")))
                        copy->trigger();
                return;
            }
        }
    };
    // The name becomes the object name by which an action can be looked up, and the caption is the
    // text shown. Both are read as Latin-1, so other characters would come out wrong.
    struct Item
    {
        const char *name;
        const char *caption;
        QKeySequence key;
        Op op;
    };
    const Item items[]
        = {{"EditUndo", "Undo", QKeySequence(Qt::CTRL | Qt::Key_Z), Op::Undo},
           {"EditRedo", "Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), Op::Redo},
           {"EditCut", "Cut", QKeySequence(Qt::CTRL | Qt::Key_X), Op::Cut},
           {"EditCopy", "Copy", QKeySequence(Qt::CTRL | Qt::Key_C), Op::Copy},
           {"EditPaste", "Paste", QKeySequence(Qt::CTRL | Qt::Key_V), Op::Paste},
           {"EditDelete", "Delete", QKeySequence(Qt::Key_Delete), Op::Delete},
           {"EditSelectall", "Select All", QKeySequence(Qt::CTRL | Qt::Key_A), Op::SelectAll}};
    for (const Item &item : items) {
        QAction *a = edit->addAction(QString::fromLatin1(item.caption));
        a->setObjectName(QString::fromLatin1(item.name));
        // The menu shows the key; the text control with the focus answers the key itself, so
        // the key is live only inside the menu and never competes with a control's own keys.
        a->setShortcut(item.key);
        a->setShortcutContext(Qt::WidgetShortcut);
        // op is copied into the handler because the items array is gone by the time the user picks
        // an entry.
        connect(a, &QAction::triggered, this, [apply, op = item.op] { apply(op); });
    }
    edit->addSeparator();
}
