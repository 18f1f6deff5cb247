#pragma once

class QColor;
class QPainter;

// A curve on the response plot: the plot widget draws it, its owner
// configures it and asks it to render.
class IAUDIOCURVE
{
public:
    virtual void draw(QPainter *painter) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool isVisible() = 0;
    virtual void setLineAlpha(double alpha) = 0;
    virtual void setFillAlpha(double alpha) = 0;
    virtual void render() = 0;
    virtual ~IAUDIOCURVE() = default;
    virtual void setLineColor(const QColor &colour) = 0;
    virtual void setLineWidth(int pixels) = 0;
    virtual void setFillColor(const QColor &colour) = 0;
    virtual void setXRange(double min, double max) = 0;
    virtual void setYRange(double min, double max) = 0;
    virtual void setFilled(bool filled) = 0;
};
