#pragma once
#include <QWidget>

// The splash window: borderless, 480 by 220, centred, a picture and "Version : <version>".
// Escape or a click on the picture or the label closes it.
class TStartForm : public QWidget
{
    Q_OBJECT
public:
    explicit TStartForm(const QString &version, QWidget *parent = nullptr);
    QString versionText() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class QLabel *m_picture;
    class QLabel *m_version;
};
