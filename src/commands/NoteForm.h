#pragma once
#include <QWidget>

class Cfg;
class QPlainTextEdit;

// "Note": a free-text pad docked in the side panel. The text is read from the setting "Note"
// when the window is made and written back when it is destroyed; the settings must outlive it.
class TNoteForm : public QWidget
{
    Q_OBJECT
public:
    TNoteForm(Cfg &cfg, QWidget *parent = nullptr);
    ~TNoteForm() override;
    QPlainTextEdit *Note = nullptr;
    // Writes the text as "Note"; failures of the store are dropped (the program is ending).
    void store();

private:
    Cfg &m_cfg;
};
