#pragma once
#include <QWidget>

class QTextBrowser;

// The program's own help window: shows the manual (an HTML file with its pictures and links)
// when the desktop could not open it in a browser. Links inside the manual stay in the window.
class THelpForm : public QWidget
{
    Q_OBJECT
public:
    explicit THelpForm(QWidget *parent = nullptr);
    void showFile(const QString &path);
    QTextBrowser *browser() const { return m_browser; }

    // Shows `path` in the help window of `owner`, made on first use.
    static THelpForm *showIn(QWidget &owner, const QString &path);

private:
    QTextBrowser *m_browser;
};
