/*
 * Paints the control images with QPainter, each function starting from a CArtPainter::canvas of
 * the size listed in the header and returning it by value. The functions share no state and may be
 * called in any order. Each one builds its look in layers, with later fills covering earlier ones.
 * dialogTile is the exception: it sets sixteen grey pixels directly on an opaque image.
 */
#include "CControlArt.h"

#include "CArtPainter.h"

#include <QPainterPath>
#include <QtMath>

QImage CControlArt::knobBody()
{
    QImage img = CArtPainter::canvas(48, 48);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(24, 24);

    // Soft shadow, a little below and right of the knob.
    QRadialGradient shadow(c + QPointF(1.5, 2.5), 23.5);
    shadow.setColorAt(0.0, QColor(0, 0, 0, 150));
    shadow.setColorAt(0.80, QColor(0, 0, 0, 110));
    shadow.setColorAt(1.0, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(c + QPointF(1.5, 2.5), 23.5, 23.5);

    // Black ring.
    QLinearGradient ring(QPointF(0, 3), QPointF(0, 45));
    ring.setColorAt(0.0, QColor(70, 70, 74));
    ring.setColorAt(0.5, QColor(12, 12, 14));
    ring.setColorAt(1.0, QColor(0, 0, 0));
    p.setBrush(ring);
    p.setPen(QPen(QColor(0, 0, 0), 1.0));
    p.drawEllipse(c, 20.0, 20.0);

    // Silver cap.
    QRadialGradient cap(c + QPointF(-4, -5), 18);
    cap.setColorAt(0.0, QColor(250, 250, 252));
    cap.setColorAt(0.6, QColor(196, 198, 204));
    cap.setColorAt(1.0, QColor(128, 130, 138));
    p.setBrush(cap);
    p.setPen(QPen(QColor(90, 92, 98), 1.0));
    p.drawEllipse(c, 15.0, 15.0);
    return img;
}

QImage CControlArt::knobCap()
{
    QImage img = CArtPainter::canvas(22, 22);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(11, 11);

    // Brushed silver: a conical sweep of light and dark.
    QConicalGradient brushed(c, 0);
    // Nine stops, i = 0..8 at steps of 1/8, alternate light and dark; i = 0 and i = 8 are both
    // light, so the sweep shows no seam where it wraps at angle 0.
    for (int i = 0; i <= 8; ++i)
        brushed.setColorAt(i / 8.0, (i % 2) ? QColor(150, 152, 158) : QColor(238, 239, 242));
    p.setPen(QPen(QColor(104, 106, 112), 1.0));
    p.setBrush(brushed);
    p.drawEllipse(c, 10.5, 10.5);

    // Fine concentric lines for the brushed look.
    p.setBrush(Qt::NoBrush);
    // Rings at r = 2.5, 4.5, 6.5 and 8.5, all inside the 10.5 outline.
    for (qreal r = 2.5; r < 10.0; r += 2.0) {
        p.setPen(QPen(QColor(255, 255, 255, 50), 0.6));
        p.drawEllipse(c, r, r);
    }

    // Pointer towards the lower left: the knob's minimum before rotation.
    const qreal a = qDegreesToRadians(135.0);
    // In image coordinates y grows downward, so 135 degrees gives dir ≈ (-0.71, 0.71); the stroke
    // runs from about (8.2, 13.8) to (4.6, 17.4), 4 to 9 pixels out from the centre.
    const QPointF dir(qCos(a), qSin(a));
    p.setPen(QPen(QColor(20, 20, 24), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + dir * 4.0, c + dir * 9.0);
    return img;
}

QImage CControlArt::faderHandle()
{
    QImage img = CArtPainter::canvas(26, 42);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(0.5, 0.5, 25, 41), 3, 3);
    // Clipping to the rounded shape keeps the square fills below inside its corners; it is
    // switched off before the outline so the stroke on the path's edge is not cut in half by the
    // clip.
    p.setClipPath(shape);

    QLinearGradient upper(QPointF(0, 0), QPointF(0, 21));
    upper.setColorAt(0.0, QColor(44, 60, 96));
    upper.setColorAt(1.0, QColor(16, 26, 52));
    p.fillRect(QRectF(0, 0, 26, 21), upper);
    QLinearGradient lower(QPointF(0, 21), QPointF(0, 42));
    lower.setColorAt(0.0, QColor(112, 124, 140));
    lower.setColorAt(1.0, QColor(74, 84, 98));
    p.fillRect(QRectF(0, 21, 26, 21), lower);
    // Ridges across the cap.
    for (int y : {5, 9, 13, 28, 32, 36}) {
        p.fillRect(QRectF(2, y, 22, 1), QColor(255, 255, 255, 40));
        p.fillRect(QRectF(2, y + 1, 22, 1), QColor(0, 0, 0, 60));
    }
    // The two halves meet at y = 21; this white band over rows 20 and 21 covers that seam.
    p.fillRect(QRectF(0, 20, 26, 2), QColor(255, 255, 255));
    p.setClipping(false);
    p.setPen(QPen(QColor(8, 10, 16), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
    return img;
}

QImage CControlArt::faderGroove()
{
    QImage img = CArtPainter::canvas(24, 161);
    QPainter p(&img);
    // A 3-pixel black channel at x = 11..13, with a dark column just left of it and a light column
    // just right of it.
    p.fillRect(QRect(11, 0, 3, 161), QColor(0, 0, 0));
    p.fillRect(QRect(10, 0, 1, 161), QColor(0, 0, 0, 90));
    p.fillRect(QRect(14, 0, 1, 161), QColor(255, 255, 255, 60));
    return img;
}

QImage CControlArt::hoverPoint(bool active)
{
    QImage img = CArtPainter::canvas(20, 20);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(10, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(16, 28, 72));
    if (active) {
        p.drawEllipse(c, 7.5, 7.5);
        // White dotted ring.
        p.setBrush(QColor(255, 255, 255));
        for (int i = 0; i < 16; ++i) {
            // Sixteen dots at every 22.5 degrees on radius 8.6; with dot radius 0.9 they reach
            // 9.5, inside the 10-pixel half-width.
            const qreal a = i * M_PI / 8.0;
            p.drawEllipse(c + QPointF(qCos(a), qSin(a)) * 8.6, 0.9, 0.9);
        }
    } else {
        p.drawEllipse(c, 5.5, 5.5);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(150, 152, 156), 1.3));
        p.drawEllipse(c, 6.6, 6.6);
    }
    return img;
}

QImage CControlArt::tabSelected()
{
    QImage img = CArtPainter::canvas(106, 42);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Rounded upper corners; at the right end the outline steps down.
    QPainterPath tab;
    tab.moveTo(0.5, 41.5);
    tab.lineTo(0.5, 8.5);
    tab.quadTo(0.5, 0.5, 8.5, 0.5);
    tab.lineTo(88.5, 0.5);
    tab.quadTo(96.5, 0.5, 96.5, 8.5);
    tab.lineTo(96.5, 14.5);
    tab.lineTo(101.5, 14.5);
    tab.quadTo(105.5, 14.5, 105.5, 18.5);
    tab.lineTo(105.5, 41.5);
    // Closing returns from (105.5, 41.5) to the start point, so the bottom edge is stroked as
    // well.
    tab.closeSubpath();
    QLinearGradient g(QPointF(0, 0), QPointF(0, 42));
    g.setColorAt(0.0, QColor(222, 226, 229));
    g.setColorAt(1.0, QColor(187, 193, 197));
    p.setBrush(g);
    p.setPen(QPen(QColor(128, 131, 133), 1.0));
    p.drawPath(tab);
    return img;
}

QImage CControlArt::dialogTile()
{
    static const int levels[16] = {214, 198, 229, 205, 190, 237, 201, 222,
                                   226, 209, 187, 241, 203, 233, 217, 195};
    QImage img(4, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // The table is read row by row at index y * 4 + x, and each value is used for red,
            // green and blue alike.
            const int v = levels[y * 4 + x];
            img.setPixel(x, y, qRgb(v, v, v));
        }
    return img;
}
