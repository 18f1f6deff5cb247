#include "CAudioCurve.h"

#include "CCoordinateCalculator.h"
#include "FrequencyTable.h"
#include "PixelClamp.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

namespace {

// Levels are held within this many dB before they are mapped to rows.
constexpr double LevelLimit = 1000.0;
// Points are held within this many pixels around the image; beyond it they
// are off-screen anyway.
constexpr int Margin = 4096;
// Widest line drawn.
constexpr int MaxLineWidth = 64;
// Level of the fill's base line.
constexpr double FillBaseDb = -50.0;

double safeLevel(double dB)
{
    if (std::isnan(dB))
        return -LevelLimit;
    return std::clamp(dB, -LevelLimit, LevelLimit);
}

int safeColumn(int x)
{
    return PixelClamp::bounded(x, -Margin, CAudioCurve::ImageWidth + Margin);
}

int safeRow(int y)
{
    return PixelClamp::bounded(y, -Margin, CAudioCurve::ImageHeight + Margin);
}

} // namespace

CAudioCurve::~CAudioCurve()
{
    delete m_pImage;
}

void CAudioCurve::draw(QPainter *painter)
{
    if (!painter || !m_pImage || !m_pCalculator || !m_visible)
        return;
    painter->drawImage(0, 0, *m_pImage);
}

void CAudioCurve::setVisible(bool visible)
{
    m_visible = visible;
}

bool CAudioCurve::isVisible()
{
    return m_visible;
}

void CAudioCurve::setLineAlpha(double alpha)
{
    m_lineAlpha = alpha;
}

void CAudioCurve::setFillAlpha(double alpha)
{
    m_fillAlpha = alpha;
}

QColor CAudioCurve::lineColour() const
{
    QColor c = m_lineColor;
    c.setAlphaF(float(PixelClamp::unit(m_lineAlpha, 1.0)));
    return c;
}

void CAudioCurve::render()
{
    // Premultiplied, as the plot composites it: neither drawing into it
    // nor copying it onto the plot converts a pixel.
    if (!m_pImage)
        m_pImage = new QImage(ImageWidth, ImageHeight, QImage::Format_ARGB32_Premultiplied);
    if (m_pImage->isNull())
        return;
    // Without a calculator the image stays empty (and draw shows nothing).
    CCoordinateCalculator *calc = m_pCalculator;
    if (!calc) {
        m_pImage->fill(0);
        m_drawnValid = false;
        return;
    }

    // The path's points: with a fill, two more at each end down to the
    // fill's base.
    Drawing drawing;
    drawing.points.resize(FrequencyTableSize + 4);
    QPoint *pt = drawing.points.data();
    for (int i = 0; i < FrequencyTableSize; ++i)
        pt[i + 2] = QPoint(safeColumn(calc->xOfIndex(i)),
                           safeRow(calc->yOfLevel(safeLevel(calc->responseAt(calc->freqOfIndex(i))))));
    const QPoint &first = pt[2];
    const QPoint &last = pt[FrequencyTableSize + 1];
    if (m_filled) {
        const int base = safeRow(calc->yOfLevel(FillBaseDb));
        pt[0] = QPoint(first.x() - 10, base);
        pt[1] = QPoint(first.x() - 10, first.y());
        pt[FrequencyTableSize + 2] = QPoint(last.x() + 10, last.y());
        pt[FrequencyTableSize + 3] = QPoint(last.x() + 10, base);
    }

    drawing.line = lineColour();
    drawing.width = std::clamp(m_lineWidth, 0, MaxLineWidth);
    drawing.filled = m_filled;
    if (m_filled) {
        drawing.fill = m_fillColor;
        drawing.fill.setAlphaF(float(PixelClamp::unit(m_fillAlpha, 1.0)));
    }
    if (m_drawnValid && drawing == m_drawn)
        return;

    QPainterPath path;
    const int from = m_filled ? 0 : 2;
    const int to = m_filled ? FrequencyTableSize + 4 : FrequencyTableSize + 2;
    path.moveTo(pt[from]);
    for (int i = m_filled ? 1 : 2; i < to; ++i)
        path.lineTo(pt[i]);

    m_pImage->fill(0);
    ++m_renderCount;
    QPainter painter(m_pImage);
    const QPen pen(QBrush(drawing.line), drawing.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    if (m_filled) {
        // The fill is the first paint on the cleared image, each pixel
        // covered once and fully (no antialiasing): copying the colour in
        // gives the pixels blending it over transparency would, without
        // the blending (which Qt spreads over its thread pool).
        painter.setPen(Qt::NoPen);
        painter.setBrush(drawing.fill);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawPath(path);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setBrush(Qt::NoBrush);
    }
    // The line over it, an open path: nothing to fill.
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.end();
    m_drawn = std::move(drawing);
    m_drawnValid = true;
}

void CAudioCurve::setLineColor(const QColor &colour)
{
    m_lineColor = colour;
}

void CAudioCurve::setLineWidth(int pixels)
{
    m_lineWidth = pixels;
}

void CAudioCurve::setFillColor(const QColor &colour)
{
    m_fillColor = colour;
}

void CAudioCurve::setXRange(double min, double max)
{
    if (min < max) {
        m_xMin = min;
        m_xMax = max;
    }
}

void CAudioCurve::setYRange(double min, double max)
{
    if (min < max) {
        m_yMin = min;
        m_yMax = max;
    }
}

void CAudioCurve::setFilled(bool filled)
{
    m_filled = filled;
}
