/*
 * Shows the statements and comments of an editor's text as a list and lets the user comment out,
 * delete or run the selected one. Rows of the list and entries of m_entries share their index, and
 * both are rebuilt together from the editor's text. An entry's position holds for the text it was
 * read from, so the commands that change the text list the pieces again right after writing.
 * UndoText is the text from before those changes.
 */
#include "sql/RefactorForm.h"
#include "sql/EditorHost.h"
#include "sql/SqlForm.h"

#include <QAction>
#include <QDateTime>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>
#include <algorithm>

namespace {
// Replaces the editor's whole text as one step Undo takes back.
void replaceText(QsciScintilla &editor, const QString &text)
{
    // QsciScintilla::setText() would clear the undo history; replacing a selection of everything
    // keeps it.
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
        // The list owns the actions and they carry object names, which is how command() finds
        // them. Its ActionsContextMenu policy turns them into the context menu.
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
    connect(m_list, &QListWidget::currentRowChanged, this, &TRefactorForm::showInEditor);
}

QAction *TRefactorForm::command(const QString &name) const
{
    return m_list->findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

void TRefactorForm::setEditor(TSQLForm *editor)
{
    // May be null: the list is then left empty and the commands return without doing anything.
    m_editor = editor;
    m_list->clear();
    BuildSQLMap();
}

void TRefactorForm::BuildSQLMap()
{
    if (!m_editor)
        return;
    // The snapshot is taken here and not in listPieces, which also runs after each comment or
    // delete. One Undo therefore takes back all changes since the map was built, text typed in the
    // editor included.
    UndoText = m_editor->GSQL()->text();
    listPieces(0);
}

void TRefactorForm::listPieces(int current)
{
    if (!m_editor)
        return;
    m_entries = SqlMap::entries(m_editor->GSQL()->text(), m_host.GetSQLDelimiter());
    // Refilling the list changes its current row; with signals on, that would call showInEditor
    // and move the editor's cursor.
    const QSignalBlocker quiet(m_list);
    m_list->clear();
    for (const SqlMapEntry &e : m_entries) {
        auto *item = new QListWidgetItem(m_list);
        if (e.commentOnly) {
            item->setText(QStringLiteral("(comment) ") + e.text);
            item->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
            item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
        } else {
            item->setText(e.text);
        }
    }
    // With two pieces left, a `current` of 2 selects row 1. An empty list is kept out because
    // std::clamp needs a lower bound no greater than the upper.
    if (m_list->count() > 0)
        m_list->setCurrentRow(std::clamp(current, 0, m_list->count() - 1));
}

void TRefactorForm::showInEditor(int row)
{
    if (!m_editor || row < 0 || size_t(row) >= m_entries.size())
        return;
    int line = 0;
    int column = 0;
    SqlMap::lineAndColumn(m_editor->GSQL()->text(), m_entries[size_t(row)].start, line, column);
    m_editor->GSQL()->setCursorPosition(line, column);
    m_editor->GSQL()->ensureLineVisible(line);
}

void TRefactorForm::CommentActionExecute()
{
    const int row = m_list->currentRow();
    // A piece that is a comment already is left alone here, while DeleteActionExecute accepts it.
    if (!m_editor || row < 0 || size_t(row) >= m_entries.size()
        || m_entries[size_t(row)].commentOnly)
        return;
    writeBack(SqlMap::comment(m_editor->GSQL()->text(), m_entries[size_t(row)]));
    listPieces(row);
}

void TRefactorForm::DeleteActionExecute()
{
    const int row = m_list->currentRow();
    if (!m_editor || row < 0 || size_t(row) >= m_entries.size())
        return;
    writeBack(SqlMap::remove(m_editor->GSQL()->text(), m_entries[size_t(row)]));
    listPieces(row);
}

void TRefactorForm::ExecuteActionExecute()
{
    const int row = m_list->currentRow();
    if (m_editor && row >= 0 && size_t(row) < m_entries.size()
        && !m_entries[size_t(row)].commentOnly)
        m_editor->RunSQL(m_entries[size_t(row)].text);
}

void TRefactorForm::Undo()
{
    if (!m_editor)
        return;
    // Goes round writeBack, so undoing adds nothing to the history; the map is then built anew
    // from the restored text.
    replaceText(*m_editor->GSQL(), UndoText);
    BuildSQLMap();
}

void TRefactorForm::writeBack(const QString &text)
{
    // Must come before the replacement, since it reads the old text from the editor.
    m_host.AddToHistory(m_editor->GSQL()->text(), QDateTime::currentDateTime(), 0, QString());
    replaceText(*m_editor->GSQL(), text);
}
