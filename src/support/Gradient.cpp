/*
 * Paints a gradient panel with a caption cut to fit. The setters only record state and call
 * update(); the drawing happens later in paintEvent, which reads that state afresh.
 */
#include "support/Gradient.h"

#include <QLinearGradient>
#include <QPainter>

TGradient::TGradient(QWidget *parent)
    : QWidget(parent)
    , m_first(palette().color(QPalette::Window))
    , m_second(palette().color(QPalette::Midlight))
{
    // Qt then skips erasing the background, so paintEvent has to fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGradient::setCaption(const QString &caption)
{
    m_caption = caption;
    setAccessibleName(caption);
    update();
}

void TGradient::setColors(const QColor &first, const QColor &second)
{
    m_first = first;
    m_second = second;
    // Nothing resets this flag, so from here on the gradient ignores palette changes.
    m_ownColors = true;
    update();
}

void TGradient::setFillDirection(FillDirection direction)
{
    m_direction = direction;
    update();
}

QSize TGradient::sizeHint() const
{
    return {200, fontMetrics().height() + 8};
}

void TGradient::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect r = rect();
    QLinearGradient gradient(r.topLeft(),
                             m_direction == LeftToRight ? r.topRight() : r.bottomLeft());
    // Without colours of its own the panel follows the palette (a light or dark look).
    gradient.setColorAt(0, m_ownColors ? m_first : palette().color(QPalette::Window));
    gradient.setColorAt(1, m_ownColors ? m_second : palette().color(QPalette::Midlight));
    painter.fillRect(r, gradient);
    painter.setPen(palette().color(QPalette::WindowText));
    // The 6 pixel margins on both sides match the 12 taken off the elision width: a 200 pixel
    // panel leaves 188 for text.
    painter.drawText(r.adjusted(6, 0, -6, 0),
                     Qt::AlignVCenter | Qt::AlignLeft,
                     fontMetrics().elidedText(m_caption, Qt::ElideRight, r.width() - 12));
}
