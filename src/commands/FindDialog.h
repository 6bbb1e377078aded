#pragma once
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// The find dialog: the text to find and whether letter case matters. It stays open beside the
// editor; each "Find Next" asks its owner to search once more.
class TFindDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TFindDialog(QWidget *parent = nullptr);

    QString findText() const;
    void setFindText(const QString &text);
    bool matchCase() const;
    QLineEdit *findEdit() const { return m_find; }
    QCheckBox *matchCaseBox() const { return m_case; }
    QPushButton *findNextButton() const { return m_next; }

signals:
    void findNext();

private:
    QLineEdit *m_find;
    QCheckBox *m_case;
    QPushButton *m_next;
};

// The replace dialog: the text to find and its replacement. "Find Next" searches on, "Replace"
// replaces the first occurrence from the start, "Replace All" every one.
class TReplaceDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TReplaceDialog(QWidget *parent = nullptr);

    QString findText() const;
    void setFindText(const QString &text);
    QString replaceText() const;
    QLineEdit *findEdit() const { return m_find; }
    QLineEdit *replaceEdit() const { return m_with; }
    QPushButton *findNextButton() const { return m_next; }
    QPushButton *replaceButton() const { return m_replace; }
    QPushButton *replaceAllButton() const { return m_all; }

signals:
    void findNext();
    void replace(bool all);

private:
    QLineEdit *m_find;
    QLineEdit *m_with;
    QPushButton *m_next;
    QPushButton *m_replace;
    QPushButton *m_all;
};
