// The main window's part in writing SQL: the template window with its snapshots, code
// completion in every editor, and query parameters.
#include "frame/MainForm.h"
#include "sql/CompletionElements.h"
#include "sql/FormCode.h"
#include "sql/MForm.h"
#include "sql/SqlForm.h"
#include "sql/Templates.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "support/PlatformServices.h"
#include "support/ShippedFiles.h"
#include "tree/InfoForm.h"
#include "tree/ObjectTree.h"
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QUrl>

void TMainForm::buildWritingCommands()
{
    QAction *complete = makeAction(QStringLiteral("ShowTemplate"),
                                   QStringLiteral("Code completion"),
                                   QStringLiteral("Open code completion in the SQL editor"));
    complete->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space));
    connect(complete, &QAction::triggered, this, [this] {
        if (TSQLForm *editor = currentEditor(); editor && m_formCode)
            m_formCode->ShowTemplate(*editor);
    });
    QAction *templates = makeAction(QStringLiteral("Template"),
                                    QStringLiteral("Template"),
                                    QStringLiteral("Show or hide templates"));
    connect(templates, &QAction::triggered, this, [this] {
        if (!m_mForm)
            return;
        const int at = Pane->indexOf(m_mForm);
        if (at < 0) {
            Docking(m_mForm, Pane);
            Pane->setCurrentWidget(m_mForm);
            return;
        }
        const bool show = !Pane->isTabVisible(at) || Pane->currentIndex() != at;
        Pane->setTabVisible(at, show);
        if (show)
            Pane->setCurrentIndex(at);
    });
    QAction *snapshot = makeAction(QStringLiteral("Snapshot"),
                                   QStringLiteral("Create snapshot"),
                                   QStringLiteral("Save the current script as a snapshot"));
    snapshot->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12));
    connect(snapshot, &QAction::triggered, this, &TMainForm::SnapshotExecute);
    QAction *snapshotDir
        = makeAction(QStringLiteral("SnapshotDir"), QStringLiteral("Open snapshot's directory"));
    connect(snapshotDir, &QAction::triggered, this, [this] {
        if (!m_templateStore)
            return;
        const QString dir = m_templateStore->snapshotDir();
        if (!QDir().mkpath(dir)) {
            ShowErrorMsg(QStringLiteral("Cannot create the folder \"%1\"").arg(dir),
                         QStringLiteral("EInOutError"));
            return;
        }
        platform().openFolder(dir);
    });
    if (QMenu *view = menuBar()->findChild<QMenu *>(QStringLiteral("mnuView")))
        view->addAction(templates);
    if (QMenu *tools = menuBar()->findChild<QMenu *>(QStringLiteral("mnuTools"))) {
        tools->addSeparator();
        tools->addAction(complete);
        tools->addAction(snapshot);
        tools->addAction(snapshotDir);
    }
}

void TMainForm::createWritingWindows()
{
    m_templateStore = std::make_unique<TemplateStore>(DATADIR);
    TMForm::Hooks hooks;
    hooks.openSql = [this](const QString &sql) {
        SQLUpdate(sql, QString());
    };
    hooks.prepareScript = [this](const QString &text) {
        return m_info ? m_info->PrepareScript(text) : text;
    };
    hooks.showError = [this](const QString &msg, const QString &classname) {
        ShowErrorMsg(msg, classname);
    };
    m_mForm = new TMForm(*m_templateStore, interaction(), std::move(hooks), this);
    m_mForm->hide();

    TFormCode::Sources sources;
    sources.cfg = &cfg();
    sources.elements = m_completion.get();
    sources.templates = m_templateStore.get();
    sources.profiles = m_profiles.get();
    sources.platform = &platform();
    sources.keywordFile = keywordListFile();
    sources.kindName = [](int code) {
        return ObjectTree::kindName(ObjectTree::kindOfElement(code));
    };
    sources.delimiter = [this] {
        return GetSQLDelimiter();
    };
    m_formCode = new TFormCode(std::move(sources), this);
    m_formCode->hide();

    if (m_tray && m_tray->contextMenu()) {
        QMenu *tray = m_tray->contextMenu();
        tray->insertAction(action(QStringLiteral("ViewWorkDir")),
                           action(QStringLiteral("SnapshotDir")));
    }
    // The template window joins the side panel when the main window first shows.
    connect(this, &TMainForm::firstShown, this, [this] { Docking(m_mForm, Pane); });
}

QString TMainForm::keywordListFile() const
{
    // "Template.lst" beside the program; else the one among the shipped files.
    const QString besideProgram = QDir(GetAppDir()).filePath(QStringLiteral("Template.lst"));
    if (QFileInfo(besideProgram).isFile())
        return besideProgram;
    const QString shipped = shippedDataFolder();
    if (!shipped.isEmpty()
        && QFileInfo(QDir(shipped).filePath(QStringLiteral("Template.lst"))).isFile())
        return QDir(shipped).filePath(QStringLiteral("Template.lst"));
    return besideProgram;
}

void TMainForm::attachWriting(TSQLForm &editor)
{
    if (m_formCode)
        m_formCode->attach(editor);
}

void TMainForm::loadCompletionTemplates()
{
    if (m_formCode)
        m_formCode->LoadTemplate(QString());
}

void TMainForm::SnapshotExecute()
{
    TSQLForm *editor = currentEditor();
    if (!editor || !m_templateStore)
        return;
    try {
        const QString name = m_templateStore->createSnapshot(editor->GetText(), m_services.clock());
        interaction().information(QStringLiteral("Snapshot ") + name
                                  + QStringLiteral(" created! "));
    } catch (const AppError &e) {
        ShowErrorMsg(e.message(), e.className());
    }
}
