/*
 * Builds a fixed-size splash window from two stacked labels and closes it on Escape or a mouse
 * press. The labels cover the whole window and get the presses first, so the window watches them
 * through an event filter, while keys arrive at its own handler.
 */
#include "frame/StartForm.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TStartForm::TStartForm(const QString &version, QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , m_picture(new QLabel(this))
    , m_version(new QLabel(this))
{
    setObjectName(QStringLiteral("StartForm"));
    setFixedSize(480, 220);
    // Closing only hides the window, so the object stays until its owner deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_picture->setObjectName(QStringLiteral("Image1"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setText(QStringLiteral("<h1>Database Editor</h1>"));
    m_picture->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                                            " stop:0 #1f3b5c, stop:1 #4a7fb5); color: white;"));
    m_version->setObjectName(QStringLiteral("Label1"));
    m_version->setText(QStringLiteral("Version : ") + version);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_picture, 1);
    layout->addWidget(m_version);
    m_picture->installEventFilter(this);
    m_version->installEventFilter(this);
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect desk = screen->availableGeometry();
        // On a free area of 1920 by 1080 at 0,0 the centres are 959,539 and 239,109, which puts
        // the corner at 720,430.
        move(desk.center() - rect().center());
    }
}

QString TStartForm::versionText() const
{
    return m_version->text();
}

void TStartForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

bool TStartForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress
        && (watched == m_picture || watched == m_version)) {
        close();
        // Returning true stops the press here, so the label does not handle it as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
