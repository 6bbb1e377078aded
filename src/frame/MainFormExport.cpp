// The main window's launcher of the transfer wizards and the windows that share it.
#include "connections/ProfileStore.h"
#include "export/WzdExt.h"
#include "frame/MainForm.h"
#include "sql/SqlForm.h"
#include "support/Errors.h"
#include "support/Interaction.h"
#include "tables/TblForm.h"
#include "tree/ConnectionCenter.h"
#include "tree/FmTree.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTabWidget>
#include <Qsci/qsciscintilla.h>

namespace {
// The launcher's entries: action name, caption, shortcut, tag.
struct WizardEntry
{
    const char *name;
    const char *caption;
    QKeyCombination key;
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
    return tag == 1 || tag == 5;
}
} // namespace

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
        if (entry.key != QKeyCombination())
            a->setShortcut(QKeySequence(entry.key));
        connect(a, &QAction::triggered, this, [this, tag = entry.tag] { ExpImpExecute(tag); });
        if (wizards)
            wizards->addAction(a);
    }
    action(QStringLiteral("Extract"))->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    action(QStringLiteral("Extract"))->setStatusTip(QStringLiteral("Export the rows of a query"));
    connect(PageBin, &QTabWidget::currentChanged, this, &TMainForm::updateWizardCommands);
    updateWizardCommands();
}

void TMainForm::updateWizardCommands()
{
    const bool pages = PageBin->count() > 0;
    for (const WizardEntry &entry : kEntries) {
        if (QAction *a = action(QString::fromLatin1(entry.name)))
            a->setEnabled(pages && targetAvailable(entry.tag));
    }
}

QAction *TMainForm::exportAction() const
{
    return action(QStringLiteral("Extract"));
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

void TMainForm::ExpImpExecute(int tag)
{
    if (!targetAvailable(tag))
        return;
    // The source: the active editor's text and profile, or the active table window's table.
    QString sql;
    QString profile;
    QWidget *page = PageBin->currentWidget();
    if (auto *editor = qobject_cast<TSQLForm *>(page)) {
        sql = editor->GSQL()->text();
        profile = editor->GetDBName();
    } else if (auto *table = qobject_cast<TTblForm *>(page)) {
        sql = QStringLiteral("Select * from ") + table->TabName()->currentText();
        profile = table->GetDBName();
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
    exportQuery(sql, profile);
}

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
