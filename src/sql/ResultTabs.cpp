/*
 * Handles closing and pinning of tab pages. The close button and a middle click both arrive as the
 * tab widget's tabCloseRequested signal, which goes to the caller's callback if there is one and
 * otherwise to closePage. The pinned state and the icon it replaced live as dynamic properties on
 * the page itself, so they follow the page when tab indexes shift.
 */
#include "sql/ResultTabs.h"

#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTabBar>
#include <QTabWidget>
#include <functional>

namespace {
const char *const kPinned = "dbePinned";
const char *const kIcon = "dbeUnpinnedIcon";
} // namespace

ResultTabs::ResultTabs(QTabWidget *tabs, std::function<void(int index)> close)
    : QObject(tabs)
    , m_tabs(tabs)
    , m_close(std::move(close))
{
    m_tabs->setTabsClosable(true);
    m_tabs->setUsesScrollButtons(true);
    m_bar = m_tabs->tabBar();
    m_bar->installEventFilter(this);
    connect(m_tabs, &QTabWidget::tabCloseRequested, this, [this](int index) {
        if (m_close)
            m_close(index);
        else
            closePage(index);
    });
}

void ResultTabs::closePage(int index)
{
    QWidget *page = m_tabs->widget(index);
    if (!page)
        return;
    // removeTab only takes the page out of the tab widget without deleting it. The deletion waits
    // for the event loop, so a close started from the page's own signal doesn't destroy it
    // mid-call.
    m_tabs->removeTab(index);
    page->deleteLater();
}

bool ResultTabs::pinned(const QWidget *page)
{
    return page && page->property(kPinned).toBool();
}

void ResultTabs::setPinned(QWidget *page, bool on)
{
    const int at = m_tabs->indexOf(page);
    // Pinning an already pinned page must stop here: a second pass would save the pin icon as the
    // page's own icon, and unpinning could no longer restore it.
    if (at < 0 || pinned(page) == on)
        return;
    page->setProperty(kPinned, on);
    if (on) {
        page->setProperty(kIcon, QVariant::fromValue(m_tabs->tabIcon(at)));
        m_tabs->setTabIcon(at, pinIcon());
        m_tabs->setTabToolTip(at, QStringLiteral("Pinned: the next run keeps this page"));
    } else {
        m_tabs->setTabIcon(at, page->property(kIcon).value<QIcon>());
        m_tabs->setTabToolTip(at, QString());
    }
}

void ResultTabs::clearUnpinned(const QWidget *keep)
{
    // Runs from the last tab to the first, because each removal shifts the later indexes down by
    // one. Pages go straight to closePage, without asking the callback.
    for (int i = m_tabs->count() - 1; i >= 0; --i) {
        QWidget *page = m_tabs->widget(i);
        if (page != keep && !pinned(page))
            closePage(i);
    }
}

int ResultTabs::tabAt(const QPoint &at) const
{
    QTabBar *bar = m_bar;
    const int under = bar->tabAt(bar->mapFrom(m_tabs, at));
    return under >= 0 ? under : m_tabs->currentIndex();
}

bool ResultTabs::eventFilter(QObject *watched, QEvent *event)
{
    // The tab bar is compared by address only: it also reports while its tab widget ends.
    if (watched == m_bar && event->type() == QEvent::MouseButtonRelease) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::MiddleButton) {
            const int at = m_bar->tabAt(mouse->position().toPoint());
            if (at >= 0) {
                // Emits the same signal as the close button, so both follow one path. Returning
                // true keeps the release from the tab bar.
                emit m_tabs->tabCloseRequested(at);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

QIcon ResultTabs::pinIcon() const
{
    // A pin drawn in the text colour of the tab bar, readable in light and dark looks.
    const qreal ratio = m_tabs->devicePixelRatioF();
    // The pixmap has device pixels while the painter uses logical ones: at ratio 2 it is 32 by 32,
    // yet the shapes are still placed on a 16 by 16 grid.
    QPixmap pix(QSize(16, 16) * ratio);
    pix.setDevicePixelRatio(ratio);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = m_tabs->palette().color(QPalette::WindowText);
    p.setPen(QPen(ink, 1.6));
    p.setBrush(ink);
    p.drawEllipse(QRectF(5, 1.5, 6, 6));
    p.drawLine(QPointF(3.5, 8.5), QPointF(12.5, 8.5));
    p.drawLine(QPointF(8, 8.5), QPointF(8, 15));
    p.end();
    return QIcon(pix);
}
