#pragma once
#include "sql/SqlRunner.h"
#include <QTreeWidget>

// The editor's "Messages" page: what happened to each statement of the last run, one line
// each (number, line in the editor, statement, rows or the database's error, time). Double
// clicking a line asks for its statement to be selected in the text.
class TRunReport : public QTreeWidget
{
    Q_OBJECT
public:
    enum Column { Number, Line, Statement, Outcome, Time };

    explicit TRunReport(QWidget *parent = nullptr);
    // Replaces the lines with those of a run.
    void show(const std::vector<SqlRunner::Outcome> &outcomes);
    // "3 statements, 1 failed".
    static QString summary(const std::vector<SqlRunner::Outcome> &outcomes);
    // The text of an outcome's result column: rows returned or affected, "done", or the error.
    static QString outcomeText(const SqlRunner::Outcome &outcome);

signals:
    // The statement at characters [start, end) of the editor's text was chosen.
    void statementChosen(qsizetype start, qsizetype end);

private:
    std::vector<std::pair<qsizetype, qsizetype>> m_ranges;
};
