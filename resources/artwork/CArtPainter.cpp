/*
 * Stateless drawing helpers: a transparent canvas, glossy rectangle and disc fills, a silver
 * gradient, a caption font, anchored text and seeded pixel noise. Each helper that paints saves
 * and restores the painter, so the caller's pen, brush and render hints are unchanged afterwards.
 * Only grain writes pixels directly, through scanLine.
 */
#include "CArtPainter.h"

#include <QFontMetricsF>
#include <QPainterPath>

QImage CArtPainter::canvas(int width, int height)
{
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    // A new QImage's pixels are uninitialised, so the fill is what makes unpainted areas
    // transparent.
    img.fill(Qt::transparent);
    return img;
}

void CArtPainter::glossyRect(QPainter &p, const QRectF &r, qreal radius, const QColor &base)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    // The half-pixel inset puts the 1-pixel rim on whole pixels inside r instead of straddling its
    // edge.
    body.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);

    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, base.lighter(135));
    g.setColorAt(0.5, base);
    g.setColorAt(1.0, base.darker(135));
    p.setPen(QPen(base.darker(220), 1.0));
    p.setBrush(g);
    p.drawPath(body);

    // Highlight over the upper 40 %, fading out downwards.
    QRectF hl(r.left() + r.width() * 0.08, r.top() + 1.0, r.width() * 0.84, r.height() * 0.40);
    QLinearGradient hg(hl.topLeft(), hl.bottomLeft());
    hg.setColorAt(0.0, QColor(255, 255, 255, 170));
    hg.setColorAt(1.0, QColor(255, 255, 255, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(hg);
    // The highlight's corners may not exceed half its height: a 28 x 14 button with radius 7 gets
    // a highlight 5.6 high, so corner radius 2.8.
    const qreal hr = qMin(radius, hl.height() / 2.0);
    p.drawRoundedRect(hl, hr, hr);
    p.restore();
}

void CArtPainter::glossyDisc(QPainter &p, const QRectF &r, const QColor &base)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Offsetting the focal centre up and left by 15 % and 20 % of the size makes the light fall
    // from the upper left.
    QRadialGradient g(r.center() + QPointF(-r.width() * 0.15, -r.height() * 0.2), r.width() * 0.7);
    g.setColorAt(0.0, base.lighter(150));
    g.setColorAt(0.6, base);
    g.setColorAt(1.0, base.darker(170));
    p.setPen(QPen(base.darker(220), 1.0));
    p.setBrush(g);
    p.drawEllipse(r);

    QRectF hl(r.left() + r.width() * 0.2, r.top() + r.height() * 0.06, r.width() * 0.6,
              r.height() * 0.38);
    QLinearGradient hg(hl.topLeft(), hl.bottomLeft());
    hg.setColorAt(0.0, QColor(255, 255, 255, 180));
    hg.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(hg);
    p.drawEllipse(hl);
    p.restore();
}

QLinearGradient CArtPainter::silver(const QRectF &r)
{
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0.0, QColor(246, 246, 248));
    g.setColorAt(0.35, QColor(170, 172, 178));
    g.setColorAt(0.55, QColor(222, 224, 228));
    g.setColorAt(1.0, QColor(120, 122, 128));
    return g;
}

QFont CArtPainter::sans(int pixelSize, bool bold)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setHintingPreference(QFont::PreferFullHinting);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

QRectF CArtPainter::text(QPainter &p, qreal x, qreal y, const QString &s, const QFont &font,
                         const QColor &colour, Qt::Alignment align)
{
    const QFontMetricsF fm(font);
    const qreal w = fm.horizontalAdvance(s);
    const qreal h = fm.ascent() + fm.descent();
    // Centred by default; AlignLeft is tested first, so it wins if both flags are set. A
    // 40-pixel-wide text anchored at x 100 starts at 80 centred, 100 left and 60 right.
    qreal left = x - w / 2.0;
    if (align & Qt::AlignLeft)
        left = x;
    else if (align & Qt::AlignRight)
        left = x - w;
    const QRectF box(left, y - h / 2.0, w, h);
    p.save();
    p.setFont(font);
    p.setPen(colour);
    // drawText takes a baseline point, so the baseline goes one ascent below the box top and the
    // box is vertically centred on y.
    p.drawText(QPointF(left, y - h / 2.0 + fm.ascent()), s);
    p.restore();
    return box;
}

void CArtPainter::grain(QImage &img, const QRect &rect, int amount, quint32 seed)
{
    quint32 s = seed;
    // Clipping keeps every scanLine and column index inside the image; a rect wholly outside gives
    // an empty loop.
    const QRect r = rect.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            // Linear congruential step, so the same seed and rect give the same noise each run.
            s = s * 1664525u + 1013904223u;
            // The top 8 bits modulo 2 * amount + 1, shifted down by amount: amount 5 gives 0..10
            // minus 5, that is -5..5; amount 0 gives 0.
            const int d = int((s >> 24) % quint32(2 * amount + 1)) - amount;
            const QRgb c = line[x];
            // Each channel is clamped to 0..255 and alpha is left as it was.
            line[x] = qRgba(qBound(0, qRed(c) + d, 255), qBound(0, qGreen(c) + d, 255),
                            qBound(0, qBlue(c) + d, 255), qAlpha(c));
        }
    }
}
