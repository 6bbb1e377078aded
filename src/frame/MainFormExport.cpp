// The main window's launcher of the transfer wizards and the windows that share it.
#include "connections/ProfileStore.h"
#include "export/ImpWzd.h"
#include "export/WzdExt.h"
#include "export/WzdSt.h"
#include "frame/Application.h"
#include "frame/MainForm.h"
#include "sql/SqlForm.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "tables/DataForms.h"
#include "tables/Generators.h"
#include "tables/TblForm.h"
#include "tree/ConnectionCenter.h"
#include "tree/FmTree.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTabWidget>
#include <Qsci/qsciscintilla.h>

namespace {
// The launcher's entries: action name, caption, shortcut, tag.
struct WizardEntry
{
    // Looks the action up again: updateWizardCommands and exportAction find it through action()
    // with this same text, so a rename here must be followed there.
    const char *name;
    const char *caption;
    QKeyCombination key;
    // Number handed to ExpImpExecute, which picks the window by it; 3 is not in use.
    int tag;
};
const WizardEntry kEntries[] = {
    {"Extract", "Export", Qt::CTRL | Qt::Key_F3, 1},
    {"ImpWiz2", "Import", Qt::CTRL | Qt::Key_F4, 2},
    {"WzdStr", "Create DDL Script", Qt::CTRL | Qt::Key_F2, 4},
    {"ShowDBTree", "Test DB tree", {}, 5},
    {"SQLTester", "SQL script tester", {}, 6},
    {"RandomData", "Fill table", {}, 7},
};
// The targets whose windows exist in this program.
bool targetAvailable(int tag)
{
    // Consulted both when the commands are enabled and when one runs. A new row in kEntries needs
    // its tag here too, or its action stays grey and ExpImpExecute returns at once.
    return tag == 1 || tag == 2 || tag == 4 || tag == 5 || tag == 6 || tag == 7;
}
} // namespace

// Needs PageBin and the menu bar to exist already. Without a Tools menu the actions are still
// made, just not listed in a submenu.
void TMainForm::buildWizardCommands()
{
    QMenu *wizards = nullptr;
    if (QMenu *tools = menuBar()->findChild<QMenu *>(QStringLiteral("mnuTools"))) {
        tools->addSeparator();
        wizards = tools->addMenu(QStringLiteral("Wizards"));
        wizards->setObjectName(QStringLiteral("mnuWizards"));
    }
    for (const WizardEntry &entry : kEntries) {
        QAction *a
            = makeAction(QString::fromLatin1(entry.name), QString::fromLatin1(entry.caption));
        a->setProperty("tag", entry.tag);
        // An empty {} in the table equals a default QKeyCombination, which holds Qt::Key_unknown
        // and not zero, so it must be filtered out before it becomes a shortcut.
        if (entry.key != QKeyCombination())
            a->setShortcut(QKeySequence(entry.key));
        connect(a, &QAction::triggered, this, [this, tag = entry.tag] { ExpImpExecute(tag); });
        if (wizards)
            wizards->addAction(a);
    }
    action(QStringLiteral("Extract"))->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    action(QStringLiteral("Extract"))->setStatusTip(QStringLiteral("Export the rows of a query"));
    // Opening the first page and closing the last one both change the current index (to -1 in the
    // second case), so this one signal covers the two moments when the commands' state flips.
    connect(PageBin, &QTabWidget::currentChanged, this, &TMainForm::updateWizardCommands);
    updateWizardCommands();
}

// With no page open, tag 5 alone stays enabled; with one page or more, every entry whose target is
// available is enabled.
void TMainForm::updateWizardCommands()
{
    const bool pages = PageBin->count() > 0;
    for (const WizardEntry &entry : kEntries) {
        // The test tree reads the main connection alone: it needs no page.
        const bool needsPage = entry.tag != 5;
        if (QAction *a = action(QString::fromLatin1(entry.name)))
            a->setEnabled((pages || !needsPage) && targetAvailable(entry.tag));
    }
}

QAction *TMainForm::exportAction() const
{
    return action(QStringLiteral("Extract"));
}

// Made on first use and then kept, with the main window as its parent. Since the same object comes
// back each time, ExpImpExecute sets connection, query and table anew before every showing.
TWzdSt *TMainForm::ddlWizard()
{
    if (!m_wzdSt) {
        m_wzdSt = new TWzdSt(cfg(), interaction(), this);
        m_wzdSt->setProgramTitle(DbeApplication::applicationTitle());
        m_wzdSt->setDataDir(GetDataDir());
        m_wzdSt->setErrorHandler(
            [this](const AppError &e) { ShowErrorMsg(e.message(), e.className()); });
        m_wzdSt->setOpenScript([this](const QString &sql) { GenerateSQL(sql); });
    }
    return m_wzdSt;
}

TImpWzd *TMainForm::importWizard()
{
    if (!m_impWzd) {
        m_impWzd = new TImpWzd(*m_services.store, interaction(), this);
        m_impWzd->setDataDir(GetDataDir());
        m_impWzd->setErrorHandler(
            [this](const AppError &e) { ShowErrorMsg(e.message(), e.className()); });
        m_impWzd->setOpenScript([this](const QString &sql) { GenerateSQL(sql); });
        // m_importProfile is read when the signal arrives, not when it is connected, so the
        // refresh hits the profile of the current import run.
        connect(m_impWzd, &TImpWzd::tableCreated, this, [this] {
            if (m_center)
                m_center->refreshKinds(m_importProfile, {ElementKind::Table, ElementKind::Index});
        });
    }
    return m_impWzd;
}

TWzdExt *TMainForm::exportWizard()
{
    if (!m_wzdExt) {
        m_wzdExt = new TWzdExt(cfg(), interaction(), platform(), this);
        m_wzdExt->setErrorHandler(
            [this](const AppError &e) { ShowErrorMsg(e.message(), e.className()); });
    }
    return m_wzdExt;
}

// Collects the source from the active page first, then branches on the tag. The order of the tests
// matters: tag 6 is served before the connection check, the others after it. A wizard that is
// already visible is left alone, so a second call cannot swap its connection or query while the
// user works in it.
void TMainForm::ExpImpExecute(int tag)
{
    if (!targetAvailable(tag))
        return;
    // The source: the active editor's text and profile, or the active table window's table.
    QString sql;
    QString profile;
    // Null when no page is open; both casts then fail and sql and profile stay empty, which the
    // branches below accept.
    QWidget *page = PageBin->currentWidget();
    if (auto *editor = qobject_cast<TSQLForm *>(page)) {
        sql = editor->GSQL()->text();
        profile = editor->GetDBName();
    } else if (auto *table = qobject_cast<TTblForm *>(page)) {
        // The table named as the table window names it when it opens it.
        const QString name
            = table->tableName().isEmpty() ? table->TabName()->currentText() : table->tableName();
        sql = QStringLiteral("Select * from ")
              + TableScripts::quotedTableName(name, table->driver());
        profile = table->GetDBName();
    }
    // The script tester does nothing while the connection center is not connected.
    if (tag == 6) {
        SQLTesterExecute();
        return;
    }
    if (!m_center || !m_center->Selected.isOpen()) {
        if (m_center)
            m_center->ShowErrorMessage();
        return;
    }
    if (tag == 5) {
        if (m_fmTree)
            interaction().execDialog(*m_fmTree);
        return;
    }
    if (tag == 7) {
        TGenDataForm *fill = fillDialog();
        if (fill->isVisible())
            return;
        // An empty profile means that no page named one; it becomes an empty connection string
        // without a lookup in the store. The wizards below are fed by the same rule.
        fill->setConnectionString(profile.isEmpty() ? QString()
                                                    : profiles().storedConnectionString(profile));
        auto *table = qobject_cast<TTblForm *>(page);
        fill->TabName->setText(table ? table->TabName()->currentText() : QString());
        interaction().execDialog(*fill);
        return;
    }
    if (tag == 2) {
        TImpWzd *wizard = importWizard();
        if (wizard->isVisible())
            return;
        wizard->setConnectionString(profile.isEmpty() ? QString()
                                                      : profiles().storedConnectionString(profile));
        // Must be set before the dialog runs, because the tableCreated handler reads it while the
        // wizard is open.
        m_importProfile = profile;
        interaction().execDialog(*wizard);
        return;
    }
    if (tag == 4) {
        TWzdSt *wizard = ddlWizard();
        if (wizard->isVisible())
            return;
        // The object tree's current table names the table; on a page that gives no query it
        // is also the table whose columns are read, on the tree's connection.
        const QString treeTable = GetName(QStringLiteral("Tables"));
        // Query and profile are replaced together, so they speak of the same connection. With a
        // blank editor and EMP current in the tree, the query becomes "select * from " plus EMP as
        // scriptName writes it, on the connected profile. An editor with text keeps its own query
        // and profile.
        if (sql.trimmed().isEmpty() && !treeTable.isEmpty()) {
            DbConnection *tree = centerConnection();
            sql = QStringLiteral("select * from ")
                  + DdlScript::scriptName(treeTable, tree->database().driver());
            profile = connectedProfile();
        }
        wizard->setConnectionString(profile.isEmpty() ? QString()
                                                      : profiles().storedConnectionString(profile));
        wizard->setSQLSQ(sql);
        wizard->setLaunchTable(treeTable);
        interaction().execDialog(*wizard);
        return;
    }
    // Tag 1 is the one value left here, as the other available tags have returned above.
    exportQuery(sql, profile);
}

// Returns false when the wizard is already on screen and its settings were left untouched. True
// means that it was shown, not that rows were exported.
bool TMainForm::exportQuery(const QString &sql, const QString &profile)
{
    TWzdExt *wizard = exportWizard();
    if (wizard->isVisible())
        return false;
    wizard->setConnectionString(profile.isEmpty() ? QString()
                                                  : profiles().storedConnectionString(profile));
    wizard->setSQL(sql);
    interaction().execDialog(*wizard);
    return true;
}
