#pragma once

#include "CAudioCurve.h"

#include <QImage>
#include <QLine>
#include <QRect>
#include <QVector>

// The frequency/level grid of the response plot, drawn straight onto the
// painter through the curve's calculator.
class CCoordinateCurve : public CAudioCurve
{
public:
    CCoordinateCurve() = default;

    void draw(QPainter *painter) override;

private:
    // Draws the lines straight onto the painter.
    void drawLines(QPainter *painter, const QVector<QLine> &lines) const;

    // The grid as last drawn into m_gridImage, whose top-left corner sits at
    // m_gridRect's; the plot copies it as long as lines and colour stay.
    QVector<QLine> m_gridLines;
    QColor m_gridColour;
    QRect m_gridRect;
    QImage m_gridImage;
};
