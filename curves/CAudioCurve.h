#pragma once

#include "IAUDIOCURVE.h"

#include <QColor>
#include <QVector>
#include <QPoint>

class CCoordinateCalculator;
class QImage;

// The response of one calculator, rendered on request into a cached image
// that every repaint of the plot only copies.
class CAudioCurve : public IAUDIOCURVE
{
public:
    // Size of the cached image: the plot as the graph panel lays it out.
    static constexpr int ImageWidth = 451;
    static constexpr int ImageHeight = 143;

    CAudioCurve() = default;
    ~CAudioCurve() override;
    CAudioCurve(const CAudioCurve &) = delete;
    CAudioCurve &operator=(const CAudioCurve &) = delete;

    void draw(QPainter *painter) override;
    void setVisible(bool visible) override;
    bool isVisible() override;
    void setLineAlpha(double alpha) override;
    void setFillAlpha(double alpha) override;
    void render() override;
    void setLineColor(const QColor &colour) override;
    void setLineWidth(int pixels) override;
    void setFillColor(const QColor &colour) override;
    void setXRange(double min, double max) override;
    void setYRange(double min, double max) override;
    void setFilled(bool filled) override;

    // How many times the cached image has been drawn anew.
    int renderCount() const { return m_renderCount; }

    // The calculator the curve maps and reads its levels through; not owned.
    CCoordinateCalculator *m_pCalculator = nullptr;

protected:
    // The line colour with the line alpha applied (alpha held to 0..1).
    QColor lineColour() const;

    bool m_visible = true;
    bool m_filled = false;
    QColor m_lineColor = Qt::black;
    int m_lineWidth = 1;
    QColor m_fillColor = Qt::white;
    double m_xMin = 10.0;
    double m_xMax = 20200.0;
    double m_yMin = 16.0;
    double m_yMax = 20.0;
    QImage *m_pImage = nullptr;
    double m_lineAlpha = 1.0;
    double m_fillAlpha = 1.0;

private:
    // What the cached image shows: the path's points and the paint that
    // drew them. A render that would draw the same keeps the image.
    struct Drawing
    {
        QVector<QPoint> points;
        QColor line;
        int width = 0;
        bool filled = false;
        QColor fill;
        bool operator==(const Drawing &o) const
        {
            return points == o.points && line == o.line && width == o.width && filled == o.filled
                && fill == o.fill;
        }
    };

    Drawing m_drawn;
    bool m_drawnValid = false;
    int m_renderCount = 0;
};
