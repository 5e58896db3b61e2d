#include "BusyAnimation.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>

#include <cmath>
#include <numbers>

namespace repair::ui {

namespace {

constexpr int FramesPerSheet = 30;
constexpr int Sheets = 3;

void drawFolder(QPainter &p, const QRectF &r, const QColor &color)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top() + 6);
    path.lineTo(r.left() + r.width() * 0.35, r.top() + 6);
    path.lineTo(r.left() + r.width() * 0.42, r.top());
    path.lineTo(r.right(), r.top());
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(color.darker(160), 1.2));
    p.setBrush(color);
    p.drawPath(path);
}

} // namespace

BusyAnimation::BusyAnimation(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    hide();
}

void BusyAnimation::start()
{
    m_frame = 0;
    m_timer.start(FrameInterval, this);
    update();
}

void BusyAnimation::stop()
{
    m_timer.stop();
    update();
}

void BusyAnimation::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_timer.timerId()) {
        QWidget::timerEvent(event);
        return;
    }
    ++m_frame;
    update();
}

void BusyAnimation::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal h = height();
    const QRectF from(8, h * 0.3, w * 0.18, h * 0.6);
    const QRectF to(w - 8 - w * 0.18, h * 0.3, w * 0.18, h * 0.6);
    drawFolder(p, from, QColor(0xE0, 0xB0, 0x60));
    drawFolder(p, to, QColor(0xF0, 0xD0, 0x70));

    // Sheets flying along an arc from one folder to the other, evenly spaced.
    const QPointF start(from.center().x(), from.top() + 4);
    const QPointF end(to.center().x(), to.top() + 4);
    for (int s = 0; s < Sheets; ++s) {
        const int step = (m_frame + s * FramesPerSheet / Sheets) % FramesPerSheet;
        const qreal t = qreal(step) / FramesPerSheet;
        const QPointF at(start.x() + (end.x() - start.x()) * t,
                         start.y() - std::sin(t * std::numbers::pi) * h * 0.25);
        p.save();
        p.translate(at);
        p.rotate(-20 + 40 * t);
        const QRectF sheet(-7, -9, 14, 18);
        p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
        p.setBrush(Qt::white);
        p.drawRect(sheet);
        p.setPen(QPen(QColor(0x40, 0x60, 0xC0), 1));
        for (int line = 0; line < 4; ++line)
            p.drawLine(QPointF(-4, -5 + line * 4), QPointF(4, -5 + line * 4));
        p.restore();
    }
}

} // namespace repair::ui
