#include "ToolIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>

namespace viewer {

namespace {

const QColor Ink(40, 40, 40);
const QColor Paper(250, 250, 245);
const QColor Folder(232, 190, 80);
const QColor Disk(60, 100, 170);
const QColor Lens(120, 170, 220);
const QColor Accent(200, 60, 50);

/// Draws a picture on a 16 x 16 grid at the sizes a tool bar and a menu ask.
QIcon drawn(const std::function<void(QPainter &)> &draw)
{
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 16.0, size / 16.0);
        draw(painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void page(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(Ink, 1));
    p.setBrush(Paper);
    p.drawRect(r);
    p.setPen(QPen(Ink.lighter(250), 1));
    for (qreal y = r.top() + 3; y < r.bottom() - 1; y += 2.5)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

void floppy(QPainter &p)
{
    p.setPen(QPen(Ink, 1));
    p.setBrush(Disk);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
    p.setBrush(Paper);
    p.drawRect(QRectF(4, 2, 8, 5));
    p.setBrush(Ink.lighter(200));
    p.drawRect(QRectF(4.5, 10, 7, 4.5));
}

void magnifier(QPainter &p, const QPointF &centre)
{
    p.setPen(QPen(Ink, 1.6));
    p.setBrush(Lens);
    p.drawEllipse(centre, 3.6, 3.6);
    p.setPen(QPen(Ink, 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(centre + QPointF(2.7, 2.7), centre + QPointF(5.8, 5.8));
}

void arrow(QPainter &p, const QPointF &from, const QPointF &to)
{
    p.setPen(QPen(Accent, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(from, to);
    const QPointF d = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    const QPointF n(-d.y(), d.x());
    p.drawLine(to, to - d * 3 + n * 2.4);
    p.drawLine(to, to - d * 3 - n * 2.4);
}

} // namespace

namespace ToolIcons {

QIcon open()
{
    return drawn([](QPainter &p) {
        p.setPen(QPen(Ink, 1));
        p.setBrush(Folder.darker(115));
        QPainterPath back;
        back.moveTo(1.5, 13.5);
        back.lineTo(1.5, 3.5);
        back.lineTo(5.5, 3.5);
        back.lineTo(7, 5);
        back.lineTo(12.5, 5);
        back.lineTo(12.5, 13.5);
        back.closeSubpath();
        p.drawPath(back);
        p.setBrush(Folder);
        QPainterPath front;
        front.moveTo(1.5, 13.5);
        front.lineTo(4, 7.5);
        front.lineTo(15, 7.5);
        front.lineTo(12.5, 13.5);
        front.closeSubpath();
        p.drawPath(front);
    });
}

QIcon save()
{
    return drawn([](QPainter &p) { floppy(p); });
}

QIcon saveAs()
{
    return drawn([](QPainter &p) {
        floppy(p);
        p.setPen(QPen(Accent, 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(9, 14), QPointF(15, 8));
        p.setPen(QPen(Ink, 1));
        p.drawLine(QPointF(8.3, 14.7), QPointF(9, 14));
    });
}

QIcon find()
{
    return drawn([](QPainter &p) {
        page(p, QRectF(1.5, 1.5, 9, 12));
        magnifier(p, QPointF(9, 8.5));
    });
}

QIcon findNext()
{
    return drawn([](QPainter &p) {
        magnifier(p, QPointF(5.5, 5.5));
        arrow(p, QPointF(7.5, 13.5), QPointF(15, 13.5));
    });
}

QIcon replace()
{
    return drawn([](QPainter &p) {
        QFont font;
        font.setPixelSize(8);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Ink);
        p.drawText(QRectF(0, 0, 8, 8), Qt::AlignCenter, QStringLiteral("A"));
        p.setPen(Disk);
        p.drawText(QRectF(8, 8, 8, 8), Qt::AlignCenter, QStringLiteral("B"));
        arrow(p, QPointF(3.5, 10), QPointF(7, 13.5));
    });
}

QIcon goToLine()
{
    return drawn([](QPainter &p) {
        page(p, QRectF(5.5, 1.5, 9, 13));
        p.setPen(Qt::NoPen);
        p.setBrush(Lens);
        p.drawRect(QRectF(6, 7, 8, 2.5));
        arrow(p, QPointF(0.5, 8.2), QPointF(6, 8.2));
    });
}

} // namespace ToolIcons

} // namespace viewer
