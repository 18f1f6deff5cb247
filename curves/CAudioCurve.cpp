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
    if (!m_pImage)
        m_pImage = new QImage(ImageWidth, ImageHeight, QImage::Format_ARGB32);
    if (m_pImage->isNull())
        return;
    m_pImage->fill(0);
    // Without a calculator the image stays empty (and draw shows nothing).
    CCoordinateCalculator *calc = m_pCalculator;
    if (!calc)
        return;

    int x[FrequencyTableSize];
    int y[FrequencyTableSize];
    for (int i = 0; i < FrequencyTableSize; ++i) {
        x[i] = safeColumn(calc->xOfIndex(i));
        y[i] = safeRow(calc->yOfLevel(safeLevel(calc->responseAt(calc->freqOfIndex(i)))));
    }
    const int last = FrequencyTableSize - 1;

    QPainterPath path;
    if (m_filled) {
        const int base = safeRow(calc->yOfLevel(FillBaseDb));
        path.moveTo(x[0] - 10, base);
        path.lineTo(x[0] - 10, y[0]);
    } else {
        path.moveTo(x[0], y[0]);
    }
    for (int i = 0; i < FrequencyTableSize; ++i)
        path.lineTo(x[i], y[i]);
    if (m_filled) {
        const int base = safeRow(calc->yOfLevel(FillBaseDb));
        path.lineTo(x[last] + 10, y[last]);
        path.lineTo(x[last] + 10, base);
    }

    ++m_renderCount;
    QPainter painter(m_pImage);
    const QColor line = lineColour();
    painter.setPen(QPen(QBrush(line), std::clamp(m_lineWidth, 0, MaxLineWidth), Qt::SolidLine,
                        Qt::RoundCap, Qt::RoundJoin));
    if (m_filled) {
        QColor fill = m_fillColor;
        fill.setAlphaF(float(PixelClamp::unit(m_fillAlpha, 1.0)));
        painter.setBrush(fill);
    } else {
        // An open line: nothing to fill.
        painter.setBrush(Qt::NoBrush);
    }
    painter.drawPath(path);
    painter.setBrush(Qt::NoBrush);
    painter.end();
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
