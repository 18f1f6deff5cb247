#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

// Drawing helpers shared by the artwork painters.
class CArtPainter
{
public:
    // A transparent ARGB canvas of the given size.
    static QImage canvas(int width, int height);

    // A glossy rounded rectangle: vertical body gradient, dark rim and a
    // soft highlight over the upper part.
    static void glossyRect(QPainter &p, const QRectF &r, qreal radius, const QColor &base);

    // A glossy disc inside the given square.
    static void glossyDisc(QPainter &p, const QRectF &r, const QColor &base);

    // A silver ring or frame brush for the given area.
    static QLinearGradient silver(const QRectF &r);

    // Caption font: Liberation Sans (metric-compatible with Arial) at a pixel size.
    static QFont sans(int pixelSize, bool bold = false);

    // Draws text with its anchor at (x, y); align selects which point of the
    // text box the anchor is (left, centre or right, always vertically centred).
    static QRectF text(QPainter &p, qreal x, qreal y, const QString &s, const QFont &font,
                       const QColor &colour, Qt::Alignment align = Qt::AlignHCenter);

    // Deterministic noise in -amount..amount added to every pixel of rect.
    static void grain(QImage &img, const QRect &rect, int amount, quint32 seed);
};
