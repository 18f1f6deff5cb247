/*
 * Keeps the plot's two unowned lists in draw order and turns mouse input into marker signals. A
 * press picks the first marker whose box holds the point and starts a drag. A move during the drag
 * writes the rounded pointer position into that marker, and a release ends the drag. Wheel turns
 * are reported only over an active marker. Painting draws the curves first to last, then the
 * markers last to first, so the front marker ends up on top.
 */
#include "CCurveWidget.h"

#include "CHoverPoint.h"
#include "IAUDIOCURVE.h"
#include "PixelClamp.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

CCurveWidget::CCurveWidget(QWidget *parent)
    : QWidget(parent)
{
}

CCurveWidget::~CCurveWidget() = default;

CHoverPoint *CCurveWidget::hoverPointAt(int x, int y) const
{
    for (CHoverPoint *point : m_hoverPoints)
        if (point && point->contains(x, y))
            return point;
    return nullptr;
}

// The active curve is kept at the end of m_curves so paintEvent draws it last. Raising a curve
// that is already listed moves it rather than duplicating it. A null curve, or the one already
// last, changes nothing. The previous top curve is dimmed to 0.1 fill and 0.15 line and
// re-rendered before the new one is raised to 0.5 and 1.0.
void CCurveWidget::setActiveCurve(IAUDIOCURVE *curve)
{
    if (!curve)
        return;
    IAUDIOCURVE *last = m_curves.isEmpty() ? nullptr : m_curves.last();
    if (last == curve)
        return;
    if (last) {
        last->setFillAlpha(0.1);
        last->setLineAlpha(0.15);
        last->render();
    }
    m_curves.removeAll(curve);
    m_curves.append(curve);
    curve->setFillAlpha(0.5);
    curve->setLineAlpha(1.0);
    curve->render();
}

// Works like setActiveCurve, but the front is the first entry. Only the previous front marker has
// its active flag cleared.
void CCurveWidget::setActiveHoverPoint(CHoverPoint *point)
{
    if (!point)
        return;
    CHoverPoint *front = m_hoverPoints.isEmpty() ? nullptr : m_hoverPoints.first();
    if (front == point)
        return;
    if (front)
        front->m_active = false;
    m_hoverPoints.removeAll(point);
    m_hoverPoints.prepend(point);
    point->m_active = true;
}

void CCurveWidget::mousePressEvent(QMouseEvent *event)
{
    if (!m_hoverPoints.isEmpty() && m_hoverPoints.last())
        m_hoverPoints.last()->m_active = false;
    const QPointF pos = event->position();
    // Pointer coordinates go through PixelClamp::fromDouble, so a NaN or huge value never reaches
    // an int conversion; 12.5 rounds to 13.
    CHoverPoint *hit = hoverPointAt(PixelClamp::fromDouble(pos.x()), PixelClamp::fromDouble(pos.y()));
    if (!hit)
        return;
    // The hit marker stays the drag target until release, even when the pointer leaves its box.
    m_pDragged = hit;
    hit->m_active = true;
    emit hoverActived(hit);
}

void CCurveWidget::mouseReleaseEvent(QMouseEvent *)
{
    m_pDragged = nullptr;
}

void CCurveWidget::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pDragged)
        return;
    // Not held to the widget: the owner clamps; only the conversion is made safe.
    const QPointF pos = event->position();
    m_pDragged->m_x = PixelClamp::fromDouble(pos.x());
    m_pDragged->m_y = PixelClamp::fromDouble(pos.y());
    emit hoverMoved(m_pDragged);
}

void CCurveWidget::wheelEvent(QWheelEvent *event)
{
    // A touchpad brackets its scroll with begin and end events that carry
    // no movement; only a turn that moves counts.
    const QPoint angle = event->angleDelta();
    if (angle.isNull() || event->phase() == Qt::ScrollBegin || event->phase() == Qt::ScrollEnd)
        return;
    const QPointF pos = event->position();
    CHoverPoint *hit = hoverPointAt(PixelClamp::fromDouble(pos.x()), PixelClamp::fromDouble(pos.y()));
    // Only a marker that is already active responds to the wheel; a turn over an inactive marker
    // is dropped.
    if (!hit || !hit->m_active)
        return;
    // The turn of the wheel's own direction: vertical, or horizontal when
    // only that one moved.
    const int delta = angle.y() != 0 ? angle.y() : angle.x();
    // Only the sign picks the signal, so a delta of 120 and a delta of 15 each give one step.
    if (delta > 0)
        emit hoverWheelUp(hit);
    else
        emit hoverWheelDown(hit);
}

void CCurveWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    for (IAUDIOCURVE *curve : m_curves)
        if (curve)
            curve->draw(&painter);
    // Reverse order paints the first (front) marker last, so the marker drawn on top is the one
    // hoverPointAt finds first.
    for (auto it = m_hoverPoints.crbegin(); it != m_hoverPoints.crend(); ++it)
        if (*it)
            (*it)->draw(&painter);
}

void CCurveWidget::resizeEvent(QResizeEvent *)
{
}
