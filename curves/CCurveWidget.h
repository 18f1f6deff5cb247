#pragma once

#include "CHoverPoint.h"

#include <QList>
#include <QWidget>

class IAUDIOCURVE;

// The response plot: paints its curves and, over them, its draggable
// markers, and reports presses, drags and wheel turns on a marker. Neither
// list is owned.
class CCurveWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CCurveWidget(QWidget *parent = nullptr);
    ~CCurveWidget() override;

    // Brings a curve to the top, dimming the one that was there.
    void setActiveCurve(IAUDIOCURVE *curve);
    // Brings a marker to the front and makes it the active one.
    void setActiveHoverPoint(CHoverPoint *point);

    // Drawn in order: the last curve is on top.
    QList<IAUDIOCURVE *> m_curves;
    // The first marker is the front one: drawn last, hit first.
    QList<CHoverPoint *> m_hoverPoints;

signals:
    void hoverActived(CHoverPoint *pHoverPoint);
    void hoverMoved(CHoverPoint *pHoverPoint);
    void hoverWheelUp(CHoverPoint *pHoverPoint);
    void hoverWheelDown(CHoverPoint *pHoverPoint);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The first marker whose box holds the position, or null.
    CHoverPoint *hoverPointAt(int x, int y) const;

    CHoverPoint *m_pDragged = nullptr;
};
