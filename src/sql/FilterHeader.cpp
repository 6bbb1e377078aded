/*
 * Keeps a row of line edits in step with the sections of a horizontal header. A change in the
 * number of sections runs rebuild, which adds or drops boxes and then updates the geometry; a
 * resize, a move or sideways scrolling runs just place. The row lives in a bottom margin of the
 * viewport, so sizeHint, the margin and the boxes all depend on the same visible flag and box
 * height. Edits leave through filterChanged, with the line edit's modified flag deciding whether
 * there is something to report.
 */
#include "sql/FilterHeader.h"
#include <QAbstractScrollArea>
#include <QLineEdit>
#include <QScrollBar>

FilterHeader::FilterHeader(QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setHighlightSections(true); // as a table view's own header
    connect(this, &QHeaderView::sectionResized, this, [this] { place(); });
    connect(this, &QHeaderView::sectionMoved, this, [this] { place(); });
    connect(this, &QHeaderView::sectionCountChanged, this, [this] { rebuild(); });
    // The boxes follow the titles when the grid scrolls sideways (the grid moves its header
    // first).
    if (auto *view = qobject_cast<QAbstractScrollArea *>(parent))
        connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
}

QLineEdit *FilterHeader::filterEditor(int column) const
{
    return column >= 0 && column < m_editors.size() ? m_editors.at(column) : nullptr;
}

void FilterHeader::clearFilters()
{
    for (QLineEdit *editor : std::as_const(m_editors)) {
        // The modified flag is dropped along with the text, so that leaving the box later does not
        // report the clearing as an edit.
        editor->blockSignals(true);
        editor->clear();
        editor->setModified(false);
        editor->blockSignals(false);
    }
}

void FilterHeader::setFiltersVisible(bool on)
{
    if (on == m_visible)
        return;
    m_visible = on;
    updateGeometries();
    // The view lays its header out again for the new height.
    if (QWidget *view = parentWidget())
        QMetaObject::invokeMethod(view, "updateGeometries");
}

int FilterHeader::filterHeight() const
{
    // Zero while the row is hidden or there are no boxes yet, so the header then has its ordinary
    // height.
    return m_visible && !m_editors.isEmpty() ? m_editors.first()->sizeHint().height() : 0;
}

QSize FilterHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    size.setHeight(size.height() + filterHeight());
    return size;
}

void FilterHeader::updateGeometries()
{
    // The margin is set first, so that the base class lays out its sections in what is left above
    // the row.
    setViewportMargins(0, 0, 0, filterHeight());
    QHeaderView::updateGeometries();
    place();
}

void FilterHeader::rebuild()
{
    const int columns = count();
    // Boxes come and go at the end of the list, so the remaining ones keep their text and the
    // column number captured by their handlers stays right.
    while (m_editors.size() > columns)
        delete m_editors.takeLast();
    while (m_editors.size() < columns) {
        const int column = int(m_editors.size());
        auto *editor = new QLineEdit(this);
        editor->setObjectName(QStringLiteral("Filter%1").arg(column));
        editor->setPlaceholderText(QStringLiteral("Filter"));
        editor->setToolTip(QStringLiteral("A value, >10, %text%, NULL or NOT NULL"));
        editor->setClearButtonEnabled(true);
        connect(editor, &QLineEdit::editingFinished, this, [this, editor, column] {
            // The signal also comes when focus leaves an untouched box; without this test that
            // would apply the same filter again.
            if (!editor->isModified())
                return;
            editor->setModified(false);
            emit filterChanged(column, editor->text());
        });
        // An emptied box (its clear button, or the text deleted) drops the filter at once.
        connect(editor, &QLineEdit::textEdited, this, [this, editor, column](const QString &text) {
            if (!text.isEmpty())
                return;
            editor->setModified(false);
            emit filterChanged(column, text);
        });
        editor->setVisible(m_visible);
        m_editors << editor;
    }
    updateGeometries();
}

void FilterHeader::place()
{
    if (m_editors.isEmpty())
        return;
    const int height = m_editors.first()->sizeHint().height();
    // QRect's bottom is the last row inside it: a viewport at 0 with height 24 has bottom 23, so
    // the boxes start at 24.
    const int top = viewport()->geometry().bottom() + 1;
    for (int column = 0; column < m_editors.size(); ++column) {
        QLineEdit *editor = m_editors.at(column);
        // A hidden column hides its box but keeps it in the list, since the list index is the
        // column number.
        if (!m_visible || isSectionHidden(column)) {
            editor->hide();
            continue;
        }
        editor->setGeometry(sectionViewportPosition(column), top, sectionSize(column), height);
        editor->show();
    }
}
