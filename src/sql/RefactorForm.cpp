#include "sql/RefactorForm.h"
#include "sql/EditorHost.h"
#include "sql/Refactor.h"
#include "sql/SqlForm.h"

#include <QAction>
#include <QDateTime>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

namespace {
// Replaces the editor's whole text as one step Undo takes back.
void replaceText(QsciScintilla &editor, const QString &text)
{
    editor.selectAll(true);
    editor.replaceSelectedText(text);
}
} // namespace

TRefactorForm::TRefactorForm(EditorHost &host, QWidget *parent)
    : QDialog(parent)
    , m_host(host)
{
    setObjectName(QStringLiteral("RefactorForm"));
    setWindowTitle(QStringLiteral("SQL Map"));
    resize(560, 420);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("RefactorList"));
    m_list->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_list->setWordWrap(true);
    m_list->setAlternatingRowColors(true);
    m_undo = new QPushButton(QStringLiteral("           Click to Undo"), this);
    m_undo->setObjectName(QStringLiteral("UndoStrip"));
    m_undo->setFlat(true);
    m_undo->setStyleSheet(QStringLiteral("text-align: left; padding: 4px;"));
    connect(m_undo, &QPushButton::clicked, this, &TRefactorForm::Undo);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_undo);

    const auto add = [this](const char *name, const char *caption, void (TRefactorForm::*slot)()) {
        auto *a = new QAction(QString::fromLatin1(caption), m_list);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        m_list->addAction(a);
        return a;
    };
    add("CommentAction", "Comment", &TRefactorForm::CommentActionExecute);
    add("DeleteAction", "Delete", &TRefactorForm::DeleteActionExecute)
        ->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    add("ExecuteAction", "Execute", &TRefactorForm::ExecuteActionExecute)
        ->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
}

QAction *TRefactorForm::command(const QString &name) const
{
    return m_list->findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

void TRefactorForm::setEditor(TSQLForm *editor)
{
    m_editor = editor;
    m_list->clear();
    BuildSQLMap();
}

void TRefactorForm::BuildSQLMap()
{
    if (!m_editor)
        return;
    UndoText = m_editor->GSQL()->text();
    const QStringList rows = ::BuildSQLMap(UndoText, m_host.GetSQLDelimiter());
    if (rows.isEmpty())
        return;
    m_list->clear();
    m_list->addItems(rows);
    m_list->setCurrentRow(0);
}

void TRefactorForm::CommentActionExecute()
{
    QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    item->setText(CommentStatement(item->text()));
    item->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    writeBack();
}

void TRefactorForm::DeleteActionExecute()
{
    const int row = m_list->currentRow();
    if (row < 0)
        return;
    delete m_list->takeItem(row);
    writeBack();
}

void TRefactorForm::ExecuteActionExecute()
{
    QListWidgetItem *item = m_list->currentItem();
    if (item && m_editor)
        m_editor->RunSQL(item->text());
}

void TRefactorForm::Undo()
{
    if (!m_editor)
        return;
    replaceText(*m_editor->GSQL(), UndoText);
    BuildSQLMap();
}

void TRefactorForm::writeBack()
{
    if (!m_editor)
        return;
    m_host.AddToHistory(m_editor->GSQL()->text(), QDateTime::currentDateTime(), 0, QString());
    QStringList rows;
    for (int i = 0; i < m_list->count(); ++i)
        rows << m_list->item(i)->text();
    replaceText(*m_editor->GSQL(), JoinSQLMap(rows, m_host.GetSQLDelimiter()));
}
