/*
 * Paints the message icons and the window icon on CArtPainter canvases. Each message icon is a
 * silver frame (a ring, a rounded square or a triangle) outlined in one shared grey. On the frame
 * sits a coloured face and a white or black symbol on top. The helpers in the anonymous namespace
 * only set pen and brush and draw, so callers keep their painter's other settings.
 */
#include "CIconArt.h"

#include "CArtPainter.h"

#include <QPainterPath>
#include <QtMath>

namespace {

void silverRing(QPainter &p, const QRectF &outer)
{
    p.setPen(QPen(QColor(96, 98, 104), 1.0));
    p.setBrush(CArtPainter::silver(outer));
    p.drawEllipse(outer);
}

void silverSquare(QPainter &p, const QRectF &outer, qreal radius)
{
    p.setPen(QPen(QColor(96, 98, 104), 1.0));
    p.setBrush(CArtPainter::silver(outer));
    p.drawRoundedRect(outer, radius, radius);
}

// Apex at the top centre of r, base along its bottom edge.
QPainterPath triangle(const QRectF &r)
{
    QPainterPath t;
    t.moveTo(r.center().x(), r.top());
    t.lineTo(r.right(), r.bottom());
    t.lineTo(r.left(), r.bottom());
    t.closeSubpath();
    return t;
}

} // namespace

QImage CIconArt::messageInfo()
{
    QImage img = CArtPainter::canvas(100, 100);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    silverSquare(p, QRectF(4.5, 4.5, 91, 91), 18);
    CArtPainter::glossyRect(p, QRectF(13, 13, 74, 74), 13, QColor(30, 90, 210));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(50, 31), 6.5, 6.5);
    p.drawRoundedRect(QRectF(44, 43, 12, 33), 3, 3);
    return img;
}

QImage CIconArt::messageOk()
{
    QImage img = CArtPainter::canvas(100, 100);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    silverRing(p, QRectF(4.5, 4.5, 91, 91));
    CArtPainter::glossyDisc(p, QRectF(13, 13, 74, 74), QColor(30, 160, 50));
    QPainterPath tick;
    tick.moveTo(31, 51);
    tick.lineTo(45, 65);
    tick.lineTo(70, 36);
    p.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
    return img;
}

QImage CIconArt::messageAlert()
{
    QImage img = CArtPainter::canvas(100, 100);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath outer = triangle(QRectF(3, 5, 94, 88));
    p.setPen(QPen(QColor(96, 98, 104), 1.0));
    p.setBrush(CArtPainter::silver(QRectF(3, 5, 94, 88)));
    p.drawPath(outer);
    const QRectF inner(15, 20, 70, 65);
    QLinearGradient g(inner.topLeft(), inner.bottomLeft());
    g.setColorAt(0.0, QColor(255, 236, 90));
    g.setColorAt(1.0, QColor(236, 186, 0));
    p.setPen(QPen(QColor(150, 110, 0), 1.0));
    p.setBrush(g);
    p.drawPath(triangle(inner));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The bar tapers from 9 pixels wide at y = 40 to 5 at y = 66, above the dot centred at y = 74.
    QPainterPath bar;
    bar.moveTo(45.5, 40);
    bar.lineTo(54.5, 40);
    bar.lineTo(52.5, 66);
    bar.lineTo(47.5, 66);
    bar.closeSubpath();
    p.drawPath(bar);
    p.drawEllipse(QPointF(50, 74), 4.5, 4.5);
    return img;
}

QImage CIconArt::messageError()
{
    QImage img = CArtPainter::canvas(100, 100);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    silverRing(p, QRectF(4.5, 4.5, 91, 91));
    CArtPainter::glossyDisc(p, QRectF(13, 13, 74, 74), QColor(205, 25, 25));
    p.setPen(QPen(Qt::white, 9, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(36, 36), QPointF(64, 64));
    p.drawLine(QPointF(64, 36), QPointF(36, 64));
    return img;
}

QImage CIconArt::windowIcon(int size)
{
    QImage img = CArtPainter::canvas(size, size);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // All drawing below uses a 48-unit square; scaling by size / 48 fits it to the canvas, e.g.
    // size 16 gives s = 1/3, so the disc spanning 1.5..46.5 lands on 0.5..15.5.
    const qreal s = size / 48.0;
    p.scale(s, s);
    CArtPainter::glossyDisc(p, QRectF(1.5, 1.5, 45, 45), QColor(120, 50, 190));

    // White waveform across the ball.
    QPainterPath wave;
    for (int i = 0; i <= 40; ++i) {
        const qreal x = 5 + i;
        // With t = i/40, the sin(πt) envelope tapers the 1.5-cycle wave to y = 24 at both ends, x
        // = 5 and x = 45; at t = 0.5 the two factors are -1 and 1, giving y = 32.
        const qreal y = 24 - 8.0 * qSin(i / 40.0 * 3.0 * M_PI) * qSin(i / 40.0 * M_PI);
        if (i == 0)
            wave.moveTo(x, y);
        else
            wave.lineTo(x, y);
    }
    p.setPen(QPen(Qt::white, qMax(1.6, 2.4), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(wave);

    // Pale violet note, lower right.
    const QColor note(220, 196, 250);
    p.setPen(Qt::NoPen);
    p.setBrush(note);
    // Saving and restoring confines the rotation to the note head, so the stem and flag are drawn
    // in the unrotated 48-unit frame.
    p.save();
    p.translate(33, 40);
    p.rotate(-20);
    p.drawEllipse(QPointF(0, 0), 4.2, 3.0);
    p.restore();
    // The stem runs from y = 27 down to the head's centre at y = 40, and the flag starts at its
    // right edge, x = 37.8.
    p.fillRect(QRectF(36.0, 27, 1.8, 13), note);
    QPainterPath flag;
    flag.moveTo(37.8, 27);
    flag.quadTo(43, 30, 41, 35);
    flag.quadTo(41, 31, 37.8, 31);
    flag.closeSubpath();
    p.drawPath(flag);
    return img;
}
