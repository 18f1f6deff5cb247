/*
 * Draws the response plot's grid through the calculator: vertical lines at fixed frequencies from
 * 10 Hz to 30000 Hz, and horizontal lines at fixed levels. Where the painter only translates, the
 * lines are drawn once into an image that later calls just copy. That image is redrawn only when
 * the lines, their colour or their bounds change.
 */
#include "CCoordinateCurve.h"

#include "CCoordinateCalculator.h"
#include "PixelClamp.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <iterator>

namespace {

const double GridFrequencies[] = {
    10, 20, 30, 40, 50, 60, 70, 80, 90,
    100, 200, 300, 400, 500, 600, 700, 800, 900,
    1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000,
    10000, 20000, 30000};
const double GridLevels[] = {-40, -30, -20, -10, 0, 20, 10};

// Largest grid kept as an image (a plot of 4096 x 4096 pixels).
constexpr qint64 MaxCachedPixels = qint64(4096) * 4096;

// Grid lines are axis-parallel, so holding their ends far off-screen does not
// change what is visible.
int safe(int v)
{
    return PixelClamp::bounded(v, -PixelClamp::Limit, PixelClamp::Limit);
}

} // namespace

void CCoordinateCurve::drawLines(QPainter *painter, const QVector<QLine> &lines) const
{
    QPen pen(lineColour());
    pen.setWidth(1);
    // A cosmetic pen stays one device pixel wide whatever the painter's transform.
    pen.setCosmetic(true);
    painter->setPen(pen);
    for (const QLine &line : lines)
        painter->drawLine(line);
}

void CCoordinateCurve::draw(QPainter *painter)
{
    CCoordinateCalculator *calc = m_pCalculator;
    if (!painter || !calc)
        return;

    QVector<QLine> lines;
    lines.reserve(int(std::size(GridFrequencies) + std::size(GridLevels)));
    const int bottom = safe(calc->yOfLevel(-40.0));
    const int top = safe(calc->yOfLevel(20.0));
    for (double hz : GridFrequencies) {
        const int x = safe(calc->xOfFreq(hz));
        lines.append(QLine(x, bottom, x, top));
    }
    const int left = safe(calc->xOfFreq(0.0));
    const int right = safe(calc->xOfFreq(20200.0));
    for (double dB : GridLevels) {
        const int y = safe(calc->yOfLevel(dB));
        lines.append(QLine(left, y, right, y));
    }

    // Through a scaling or rotating painter, or for a grid too large to
    // keep, the lines are drawn as they are.
    int x0 = lines.first().x1(), x1 = x0, y0 = lines.first().y1(), y1 = y0;
    // lines is never empty here, because the two tables always add 30 and 7 lines, 37 in all.
    for (const QLine &line : lines) {
        x0 = std::min({x0, line.x1(), line.x2()});
        x1 = std::max({x1, line.x1(), line.x2()});
        y0 = std::min({y0, line.y1(), line.y2()});
        y1 = std::max({y1, line.y1(), line.y2()});
    }
    // A QRect built from two corners includes both of them, so its width is x1 - x0 + 1 and a line
    // at x1 still falls inside the image.
    const QRect bounds(QPoint(x0, y0), QPoint(x1, y1));
    const qint64 area = qint64(bounds.width()) * bounds.height();
    if (painter->transform().type() > QTransform::TxTranslate || area > MaxCachedPixels) {
        drawLines(painter, lines);
        return;
    }

    const QColor colour = lineColour();
    if (m_gridImage.isNull() || lines != m_gridLines || colour != m_gridColour || bounds != m_gridRect) {
        m_gridImage = QImage(bounds.size(), QImage::Format_ARGB32_Premultiplied);
        // On a failed allocation the cache fields keep their old values, so the next call tries to
        // build the image again.
        if (m_gridImage.isNull()) {
            drawLines(painter, lines);
            return;
        }
        m_gridImage.fill(0);
        QPainter p(&m_gridImage);
        // Shifting by the box's corner puts a line at x0, y0 on the image's first column and row;
        // drawing the image at topLeft undoes the shift.
        p.translate(-bounds.topLeft());
        drawLines(&p, lines);
        p.end();
        m_gridLines = lines;
        m_gridColour = colour;
        m_gridRect = bounds;
    }
    painter->drawImage(bounds.topLeft(), m_gridImage);
}
