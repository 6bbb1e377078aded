#pragma once
#include <QHeaderView>
#include <QList>

class QLineEdit;

// Column titles with a filter row under them: one text box per column, kept under its title as
// columns are moved, resized or scrolled. Enter (or leaving a changed box) hands the column and
// its text on through filterChanged; what a text means is the model's business (see FilterSpec).
class FilterHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit FilterHeader(QWidget *parent = nullptr);

    // The filter box of `column` (nullptr out of range), for reading and typing.
    QLineEdit *filterEditor(int column) const;
    // Empties every box without reporting a change (a new result).
    void clearFilters();
    // The filter row shows only when asked for (off at first); hiding it keeps the filters.
    void setFiltersVisible(bool on);
    bool filtersVisible() const { return m_visible; }

    QSize sizeHint() const override;

signals:
    void filterChanged(int column, const QString &text);

protected:
    void updateGeometries() override;

private:
    void rebuild();
    void place();

    int filterHeight() const;

    QList<QLineEdit *> m_editors;
    bool m_visible = false;
};
