/*
 * Draws a globe that animates only while playing. play starts a frame timer whose ticks advance
 * m_frame through kFrames positions and repaint. stop halts the timer, rewinds the frame and
 * repaints the still globe. paintEvent draws the running arc only while the timer is active.
 */
#include "app/BusyIndicator.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace quillo {

namespace {

// 12 frames of 80 ms make one full turn every 960 ms.
constexpr int kFrames = 12;
constexpr int kFrameMs = 80;

} // namespace

TBusyIndicator::TBusyIndicator(QWidget* parent) : QWidget(parent), m_frameTimer(new QTimer(this))
{
    setFixedSize(60, 40);
    m_frameTimer->setInterval(kFrameMs);
    connect(m_frameTimer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % kFrames;
        update();
    });
}

void TBusyIndicator::play()
{
    // Calling play again while running does not restart the timer.
    if (m_frameTimer->isActive())
        return;
    m_frameTimer->start();
    update();
}

void TBusyIndicator::stop()
{
    m_frameTimer->stop();
    // Rewinding makes the next play start with the arc at the top.
    m_frame = 0;
    update();
}

bool TBusyIndicator::isPlaying() const
{
    return m_frameTimer->isActive();
}

// A globe; while playing, a highlighted arc runs round it.
void TBusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves a 4-pixel margin on each side: at the fixed 60 by 40 size, the globe is 32 pixels
    // across.
    const qreal side = std::min(width(), height()) - 8;
    const QRectF globe((width() - side) / 2, (height() - side) / 2, side, side);
    const QColor ink = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    QColor sea = palette().color(QPalette::Highlight);
    // When idle, the globe is drawn semi-transparent.
    if (!isPlaying())
        sea.setAlpha(110);
    p.setPen(QPen(ink, 1.2));
    p.setBrush(sea.lighter(160));
    p.drawEllipse(globe);
    // Meridian and parallels.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(globe.adjusted(side * 0.3, 0, -side * 0.3, 0));
    p.drawLine(QPointF(globe.center().x(), globe.top()), QPointF(globe.center().x(), globe.bottom()));
    p.drawLine(QPointF(globe.left(), globe.center().y()), QPointF(globe.right(), globe.center().y()));
    if (!isPlaying())
        return;
    const QRectF ring = globe.adjusted(-3, -3, 3, 3);
    p.setPen(QPen(sea, 3, Qt::SolidLine, Qt::RoundCap));
    // Qt angles are in sixteenths of a degree, so the start moves clockwise from the top by 30°
    // per frame; at frame 3 it starts at 0°, the right side.
    const int start = 90 * 16 - m_frame * (360 * 16 / kFrames);
    // The negative span draws 100° clockwise from the start.
    p.drawArc(ring, start, -100 * 16);
}

} // namespace quillo
